// Test helper: a Python peer process (tests/host/ws_peer.py, tests/frontdoor/devbridge_peer.py)
// that reports one JSON object per line on its standard output and takes commands on its
// standard input.
#pragma once

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pypeer {

constexpr int kLineWaitMs = 15000; // no test waits longer for one line of its peer

// A loopback port that was free a moment ago, for a peer or a server to listen on.
inline int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, (sockaddr *)&address, sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(s, (sockaddr *)&address, &length);
    close(s);
    return ntohs(address.sin_port);
}

inline std::string script_path(const char *name) {
    return std::string(OV_TEST_SOURCE_DIR) + "/" + name;
}

// The text of a member of a one-line JSON object as Python's json.dumps writes it: a string's
// characters (escapes left as they are) or a number, true, false or null. Empty when absent.
inline std::string field(const std::string &line, const std::string &key) {
    std::string needle = "\"" + key + "\": ";
    size_t at = line.find(needle);
    if (at == std::string::npos) return "";
    at += needle.size();
    if (line[at] == '"') {
        size_t end = at + 1;
        while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
        return line.substr(at + 1, end - at - 1);
    }
    size_t end = line.find_first_of(",}", at);
    return line.substr(at, end - at);
}

class Peer {
  public:
    Peer() = default;
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;
    ~Peer() { stop(); }

    // Starts "/usr/bin/python3 <script> <args...>".
    void start(const std::string &script, const std::vector<std::string> &args) {
        int to_child[2], from_child[2];
        ASSERT_EQ(pipe(to_child), 0);
        ASSERT_EQ(pipe(from_child), 0);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            close(to_child[1]);
            close(from_child[0]);
            std::vector<char *> argv;
            argv.push_back((char *)"/usr/bin/python3");
            argv.push_back((char *)script.c_str());
            for (const std::string &arg : args) argv.push_back((char *)arg.c_str());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        in_ = to_child[1];
        out_ = from_child[0];
    }

    // The next line of output, or "" when none came in time (the test then fails on it).
    std::string line(int timeout_ms = kLineWaitMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now())
                           .count();
            if (left <= 0 || out_ < 0) return "";
            struct pollfd fd = {out_, POLLIN, 0};
            if (poll(&fd, 1, left) <= 0) continue;
            char chunk[4096];
            ssize_t n = read(out_, chunk, sizeof(chunk));
            if (n <= 0) {
                close(out_);
                out_ = -1;
                continue;
            }
            buffer_.append(chunk, (size_t)n);
        }
    }

    // The next line whose "event" is the given one; earlier lines are dropped.
    std::string expect(const std::string &event, int timeout_ms = kLineWaitMs) {
        for (;;) {
            std::string next = line(timeout_ms);
            if (next.empty()) {
                ADD_FAILURE() << "peer sent no \"" << event << "\" event";
                return "";
            }
            if (field(next, "event") == event) return next;
        }
    }

    void send(const std::string &command) {
        std::string text = command + "\n";
        ASSERT_EQ(write(in_, text.data(), text.size()), (ssize_t)text.size());
    }

    void stop() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        in_ = out_ = -1;
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

} // namespace pypeer
