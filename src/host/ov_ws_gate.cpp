// Listening socket of a WebSocket server and the thread that reads each client's request line
// before handing the client to the WebSocket library.
#include "host/ov_ws_gate.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <initializer_list>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "vos/ov_debug_log.h"

namespace {

// Clients whose request line is still awaited; more wait in the listen backlog.
constexpr uint32_t kGatePendingLimit = 256;
// A client that has not sent its request line in this time is dropped.
constexpr uint64_t kGateLineWaitMs = 10000;
constexpr uint64_t kGateAcceptPauseMs = 100;
constexpr const char kGateForbidden[] =
    "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char kGateTooLong[] =
    "HTTP/1.1 414 URI Too Long\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

struct sGatePending {
    int fd;
    uint32_t length;
    uint64_t since_ms;
    char head[kOvWsGateHeadLimit];
};

struct sGate {
    int listen_fd;
    OvWsGateHandOff hand_off;
    void *context;
    sGatePending *pending[kGatePendingLimit];
    uint32_t count;
    uint64_t accept_resume_ms; // accepting waits until then after running out of descriptors
};

uint64_t prv_gate_now_ms() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
}

int prv_gate_bind_address(const struct sockaddr *address, socklen_t length) {
    int fd = socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (bind(fd, address, length) != 0 || listen(fd, SOMAXCONN) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// The first address of the interface so named, IPv4 before IPv6.
int prv_gate_bind_interface(const char *name, uint16_t port) {
    struct ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) return -1;
    int fd = -1;
    errno = EADDRNOTAVAIL; // unless an address of that name is found and cannot be bound
    for (int family : {AF_INET, AF_INET6}) {
        for (struct ifaddrs *it = list; it && fd < 0; it = it->ifa_next) {
            if (!it->ifa_addr || it->ifa_addr->sa_family != family) continue;
            if (strcmp(it->ifa_name, name) != 0) continue;
            struct sockaddr_storage address;
            socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
            memcpy(&address, it->ifa_addr, length);
            if (family == AF_INET) {
                ((sockaddr_in *)&address)->sin_port = htons(port);
            } else {
                ((sockaddr_in6 *)&address)->sin6_port = htons(port);
            }
            fd = prv_gate_bind_address((const struct sockaddr *)&address, length);
        }
    }
    freeifaddrs(list);
    return fd;
}

int prv_gate_bind(const char *host, int32_t port) {
    if (port < 0 || port > 65535) return -1;
    char service[8];
    snprintf(service, sizeof(service), "%d", (int)port);
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    struct addrinfo *found = nullptr;
    if (getaddrinfo(host, service, &hints, &found) != 0) {
        return host ? prv_gate_bind_interface(host, (uint16_t)port) : -1;
    }
    int fd = -1;
    for (struct addrinfo *it = found; it && fd < 0; it = it->ai_next) {
        fd = prv_gate_bind_address(it->ai_addr, it->ai_addrlen);
    }
    freeaddrinfo(found);
    return fd;
}

// Best effort: the answer is a few dozen bytes into a fresh socket's empty send buffer.
void prv_gate_refuse(sGatePending *client, const char *answer) {
    ssize_t written = send(client->fd, answer, strlen(answer), MSG_NOSIGNAL);
    (void)written;
    close(client->fd);
}

void prv_gate_drop(sGate *gate, uint32_t index) {
    free(gate->pending[index]);
    gate->pending[index] = gate->pending[--gate->count];
}

// Hands the client over or refuses it once its request line is complete.
void prv_gate_decide(sGate *gate, uint32_t index) {
    sGatePending *client = gate->pending[index];
    const char *required = getenv("OV_SIMCONTROL_URI");
    if (Ov_WsGate_RequestLineAllowed(client->head, client->length, required)) {
        gate->hand_off(gate->context, client->fd, client->head, client->length);
    } else {
        const char *end = (const char *)memchr(client->head, '\n', client->length);
        int line = (int)(end - client->head);
        if (line > 0 && client->head[line - 1] == '\r') line--;
        OV_LOGW("WS connection with incorrect request line: %.*s", line, client->head);
        prv_gate_refuse(client, kGateForbidden);
    }
    prv_gate_drop(gate, index);
}

// Reads what a client has sent; answers whether the client is still pending.
bool prv_gate_read(sGate *gate, uint32_t index) {
    sGatePending *client = gate->pending[index];
    ssize_t got =
        recv(client->fd, client->head + client->length, kOvWsGateHeadLimit - client->length, 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    if (got <= 0) {
        close(client->fd);
        prv_gate_drop(gate, index);
        return false;
    }
    client->length += (uint32_t)got;
    if (memchr(client->head, '\n', client->length)) {
        prv_gate_decide(gate, index);
        return false;
    }
    if (client->length == kOvWsGateHeadLimit) {
        prv_gate_refuse(client, kGateTooLong);
        prv_gate_drop(gate, index);
        return false;
    }
    return true;
}

void prv_gate_accept(sGate *gate) {
    while (gate->count < kGatePendingLimit) {
        int fd = accept4(gate->listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or memory: the client stays in the backlog, and the listening
            // socket, still readable, is left alone for a moment instead of polled in a spin.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                gate->accept_resume_ms = prv_gate_now_ms() + kGateAcceptPauseMs;
            return;
        }
        sGatePending *client = (sGatePending *)malloc(sizeof(sGatePending));
        if (!client) {
            close(fd);
            return;
        }
        client->fd = fd;
        client->length = 0;
        client->since_ms = prv_gate_now_ms();
        gate->pending[gate->count++] = client;
    }
}

// Drops the clients that have waited too long; answers the time until the next one would.
int prv_gate_expire(sGate *gate) {
    uint64_t now = prv_gate_now_ms();
    int wait = -1;
    for (uint32_t i = 0; i < gate->count;) {
        uint64_t waited = now - gate->pending[i]->since_ms;
        if (waited >= kGateLineWaitMs) {
            close(gate->pending[i]->fd);
            prv_gate_drop(gate, i);
            continue;
        }
        int left = (int)(kGateLineWaitMs - waited);
        if (wait < 0 || left < wait) wait = left;
        i++;
    }
    return wait;
}

void *prv_gate_thread(void *argument) {
    sGate *gate = (sGate *)argument;
    struct pollfd fds[kGatePendingLimit + 1];
    for (;;) {
        int wait = prv_gate_expire(gate);
        uint32_t count = gate->count;
        for (uint32_t i = 0; i < count; i++) fds[i] = {gate->pending[i]->fd, POLLIN, 0};
        // The listening socket is watched only while there is room for another client.
        uint64_t now = prv_gate_now_ms();
        bool paused = now < gate->accept_resume_ms;
        if (paused) {
            int left = (int)(gate->accept_resume_ms - now);
            if (wait < 0 || left < wait) wait = left;
        }
        bool listening = count < kGatePendingLimit && !paused;
        fds[count] = {listening ? gate->listen_fd : -1, POLLIN, 0};
        if (poll(fds, count + 1, wait) <= 0) continue;
        // From the last so that dropping a client (which moves the last into its slot) leaves
        // the clients still to be looked at where they were.
        for (uint32_t i = count; i-- > 0;) {
            if (fds[i].revents) prv_gate_read(gate, i);
        }
        if (listening && fds[count].revents) prv_gate_accept(gate);
    }
    return nullptr;
}

} // namespace

bool Ov_WsGate_RequestLineAllowed(const char *line, uint32_t length, const char *required) {
    if (!required) return true;
    const char *end = (const char *)memchr(line, '\n', length);
    if (!end) return false;
    const char *target = (const char *)memchr(line, ' ', (size_t)(end - line));
    if (!target) return false;
    target++;
    const char *target_end = (const char *)memchr(target, ' ', (size_t)(end - target));
    if (!target_end) return false;
    size_t target_length = (size_t)(target_end - target);
    return target_length == strlen(required) && memcmp(target, required, target_length) == 0;
}

eOvStatus Ov_WsGate_Start(const char *host, int32_t port, OvWsGateHandOff hand_off, void *context) {
    int fd = prv_gate_bind(host, port);
    if (fd < 0) {
        OV_LOGE("Websocket server cannot listen on %s:%d: %s", host ? host : "(any)", (int)port,
                strerror(errno));
        return kov_fail;
    }
    sGate *gate = (sGate *)calloc(1, sizeof(sGate));
    pthread_t thread;
    if (!gate) {
        close(fd);
        return kov_fail;
    }
    gate->listen_fd = fd;
    gate->hand_off = hand_off;
    gate->context = context;
    if (pthread_create(&thread, nullptr, prv_gate_thread, gate) != 0) {
        close(fd);
        free(gate);
        return kov_fail;
    }
    pthread_detach(thread);
    return kov_ok;
}
