// Listening socket of a WebSocket server and the thread that reads each client's request line
// before handing the client to the WebSocket library.
#include "host/ov_ws_gate_private.h"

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
#include <strings.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "vos/ov_debug_log.h"

namespace {

// Clients whose request is still awaited; more wait in the listen backlog only for the moment
// it takes to accept them, since a new client takes the place of the one waiting longest.
constexpr uint32_t kGatePendingLimit = 256;
// A client must start its request this soon after it connected and complete the whole request
// head this soon: a command-line client or a browser sends it at once, so only a client that
// holds a place without using it is dropped.
constexpr uint64_t kGateFirstByteMs = 2000;
constexpr uint64_t kGateRequestMs = 5000;
// The most clients accepted in one pass: a burst of connections cannot push out, between two
// reads, a client that has already sent its request.
constexpr uint32_t kGateAcceptsPerPass = 64;
constexpr uint64_t kGateAcceptPauseMs = 100;
constexpr const char kGateForbidden[] =
    "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char kGateUriTooLong[] =
    "HTTP/1.1 414 URI Too Long\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char kGateHeadTooLarge[] = "HTTP/1.1 431 Request Header Fields Too Large\r\n"
                                           "Content-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char kGateOriginHeader[] = "origin";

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

void prv_gate_close(sGate *gate, uint32_t index) {
    close(gate->pending[index]->fd);
    prv_gate_drop(gate, index);
}

// The length of the first line without its line end.
int prv_gate_first_line(const sGatePending *client) {
    const char *end = (const char *)memchr(client->head, '\n', client->length);
    int line = end ? (int)(end - client->head) : (int)client->length;
    if (line > 0 && client->head[line - 1] == '\r') line--;
    return line;
}

// Where the request head ends (after its blank line), 0 while it is not complete.
uint32_t prv_gate_head_end(const char *head, uint32_t length) {
    for (uint32_t i = 0; i + 1 < length; i++) {
        if (head[i] != '\n') continue;
        if (head[i + 1] == '\n') return i + 2;
        if (i + 2 < length && head[i + 1] == '\r' && head[i + 2] == '\n') return i + 3;
    }
    return 0;
}

// Hands the client over or refuses it once its request head is complete.
void prv_gate_decide(sGate *gate, uint32_t index) {
    sGatePending *client = gate->pending[index];
    if (!Ov_WsGate_RequestLineAllowed(client->head, client->length, getenv("OV_SIMCONTROL_URI"))) {
        OV_LOGW("WS connection with incorrect request line: %.*s", prv_gate_first_line(client),
                client->head);
        prv_gate_refuse(client, kGateForbidden);
    } else if (!Ov_WsGate_OriginAllowed(client->head, client->length,
                                        getenv("OV_SIMCONTROL_ORIGINS"))) {
        // A browser always names the page's origin: a page the developer happens to have open
        // must not drive the simulator unless that origin is listed.
        OV_LOGW("WS connection from an origin not listed in OV_SIMCONTROL_ORIGINS refused");
        prv_gate_refuse(client, kGateForbidden);
    } else {
        gate->hand_off(gate->context, client->fd, client->head, client->length);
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
        prv_gate_close(gate, index);
        return false;
    }
    // The blank line may have begun in the bytes read before.
    uint32_t searched = client->length > 3 ? client->length - 3 : 0;
    client->length += (uint32_t)got;
    if (prv_gate_head_end(client->head + searched, client->length - searched)) {
        prv_gate_decide(gate, index);
        return false;
    }
    if (client->length == kOvWsGateHeadLimit) {
        bool line_complete = memchr(client->head, '\n', client->length) != nullptr;
        prv_gate_refuse(client, line_complete ? kGateHeadTooLarge : kGateUriTooLong);
        prv_gate_drop(gate, index);
        return false;
    }
    return true;
}

// Makes room for one more client by dropping the one that has waited longest.
void prv_gate_drop_oldest(sGate *gate) {
    uint32_t oldest = 0;
    for (uint32_t i = 1; i < gate->count; i++) {
        if (gate->pending[i]->since_ms < gate->pending[oldest]->since_ms) oldest = i;
    }
    prv_gate_close(gate, oldest);
}

void prv_gate_accept(sGate *gate) {
    for (uint32_t accepted = 0; accepted < kGateAcceptsPerPass; accepted++) {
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
        if (gate->count == kGatePendingLimit) prv_gate_drop_oldest(gate);
        client->fd = fd;
        client->length = 0;
        client->since_ms = prv_gate_now_ms();
        gate->pending[gate->count++] = client;
    }
}

// How long a client may still wait: until its first byte, then until its whole request.
uint64_t prv_gate_deadline(const sGatePending *client) {
    return client->since_ms + (client->length == 0 ? kGateFirstByteMs : kGateRequestMs);
}

// Drops the clients whose time is up; answers the time until the next one's is.
int prv_gate_expire(sGate *gate) {
    uint64_t now = prv_gate_now_ms();
    int wait = -1;
    for (uint32_t i = 0; i < gate->count;) {
        uint64_t deadline = prv_gate_deadline(gate->pending[i]);
        if (now >= deadline) {
            prv_gate_close(gate, i);
            continue;
        }
        int left = (int)(deadline - now);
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
        // The listening socket is always watched (a full gate makes room for a new client),
        // except for a moment after the process ran out of descriptors.
        uint64_t now = prv_gate_now_ms();
        bool listening = now >= gate->accept_resume_ms;
        if (!listening) {
            int left = (int)(gate->accept_resume_ms - now);
            if (wait < 0 || left < wait) wait = left;
        }
        fds[count] = {listening ? gate->listen_fd : -1, POLLIN, 0};
        if (poll(fds, count + 1, wait) <= 0) continue;
        // From the last so that dropping a client (which moves the last into its slot) leaves
        // the clients still to be looked at where they were. Clients are read before new ones
        // are accepted, so that a request already sent is never pushed out by the newcomers.
        for (uint32_t i = count; i-- > 0;) {
            if (fds[i].revents) prv_gate_read(gate, i);
        }
        if (listening && fds[count].revents) prv_gate_accept(gate);
    }
    return nullptr;
}

bool prv_gate_space(char c) {
    return c == ' ' || c == '\t';
}

// Whether the text (trimmed of spaces) is one of the comma-separated entries of the list.
bool prv_gate_listed(const char *text, size_t length, const char *list) {
    while (*list) {
        const char *entry = list;
        const char *comma = strchr(entry, ',');
        const char *entry_end = comma ? comma : entry + strlen(entry);
        while (entry < entry_end && prv_gate_space(*entry)) entry++;
        const char *trimmed_end = entry_end;
        while (trimmed_end > entry && prv_gate_space(trimmed_end[-1])) trimmed_end--;
        size_t entry_length = (size_t)(trimmed_end - entry);
        if (entry_length > 0 && entry_length == length && memcmp(entry, text, length) == 0)
            return true;
        if (!comma) break;
        list = comma + 1;
    }
    return false;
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

bool Ov_WsGate_OriginAllowed(const char *head, uint32_t length, const char *allowed) {
    const char *end = head + length;
    const char *line = (const char *)memchr(head, '\n', length);
    while (line && ++line < end) {
        const char *line_end = (const char *)memchr(line, '\n', (size_t)(end - line));
        if (!line_end) line_end = end;
        const char *value_end = line_end;
        if (value_end > line && value_end[-1] == '\r') value_end--;
        if (value_end == line) break; // the blank line that ends the head
        const char *colon = (const char *)memchr(line, ':', (size_t)(value_end - line));
        size_t name_length = colon ? (size_t)(colon - line) : 0;
        if (colon && name_length == strlen(kGateOriginHeader) &&
            strncasecmp(line, kGateOriginHeader, name_length) == 0) {
            const char *value = colon + 1;
            while (value < value_end && prv_gate_space(*value)) value++;
            while (value_end > value && prv_gate_space(value_end[-1])) value_end--;
            if (!allowed || !prv_gate_listed(value, (size_t)(value_end - value), allowed))
                return false;
        }
        line = line_end < end ? line_end : nullptr;
    }
    return true;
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
