/*
 * Serves HTTP with one epoll thread for the sockets and worker threads grouped in lanes. The event
 * thread reads bytes into a connection's buffer, parses them and queues a job in a lane; a worker
 * runs the handler, stores the serialized answer in the done list and writes to the wake
 * descriptor, and the event thread then sends it. Connections and per-address counts belong to the
 * event thread and need no lock; stop touches them after joining it. Lane queues and the done list
 * are shared, each under its own mutex.
 */
#include "backend/http/HttpServer.h"

#include "backend/http/HttpRequestParser.h"

#include "engine/core/Log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace zs::backend {
namespace {

using Clock = std::chrono::steady_clock;

// A closed connection's answer may still sit unread at the client when the client has more
// request bytes in flight; reading those for a moment before closing keeps the kernel from
// resetting the connection and losing the answer.
constexpr double kLingerSeconds = 1.0;
// Bytes taken by one recv, and also the slack readSome allows above the two size limits.
constexpr std::size_t kReadChunk = 16384;

// A status without a case still gets a well-formed status line, with "Status" as its phrase.
const char* reasonOf(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Content-Type, Content-Length and Connection are written here and the extra headers are appended
// unchanged, so a handler that adds one of these three sends it twice.
std::string serialize(const HttpResponse& response, bool keepAlive) {
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonOf(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    out += "\r\n";
    out += response.body;
    return out;
}

// A request moves its connection from Reading to Working to Writing, then back to Reading or, when
// the connection is to close, to Lingering. An answer the server makes itself goes from Reading
// straight to Writing.
enum class State { Reading, Working, Writing, Lingering };

// What deadline limits depends on state: the arrival of a request, idle time, the sending of an
// answer or the linger. It is not checked while Working. in may hold more than one request; out is
// still unsent from index sent onward.
struct Connection {
    int fd = -1;
    uint64_t serial = 0;  ///< tells a reused descriptor from the one a worker answers
    std::string peer;
    std::string in;
    std::string out;
    std::size_t sent = 0;
    State state = State::Reading;
    Clock::time_point deadline;
    bool closeAfterWrite = false;
    bool started = false;  ///< the current request has sent its first byte
    bool ended = false;    ///< the client sent all it will send (half-closed)
};

// Names the connection by descriptor and serial, not by pointer, because the event thread may
// close and erase it while the job waits or runs.
struct Job {
    int fd;
    uint64_t serial;
    HttpRequest request;
    bool keepAlive;
};

struct Done {
    int fd;
    uint64_t serial;
    std::string bytes;
    bool keepAlive;
};

// The mutex guards jobs; config and threads are set up by start. Workers keep a reference to their
// lane, so it must stay at one address, which is why the server holds lanes by unique_ptr.
struct Lane {
    HttpLane config;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::vector<std::thread> threads;
};

// The cast keeps fractions of a second: 0.25 becomes 250 ms in clock ticks. The steady clock keeps
// deadlines right when the system time is changed.
Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::string peerName(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        const auto& six = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &six.sin6_addr, text, sizeof text);
        // An IPv4 client on a dual-stack socket is the same client as over IPv4.
        std::string name = text;
        // The prefix is seven characters long, and the dot shows that the rest was printed in
        // dotted IPv4 form. Both spellings then share one entry in perAddress.
        if (name.rfind("::ffff:", 0) == 0 && name.find('.') != std::string::npos) return name.substr(7);
        return name;
    }
    return text;
}

}  // namespace

// The comparison is exact and the first match in order of arrival wins. A header sent with an
// empty value looks the same as an absent one.
std::string HttpRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return {};
}

struct HttpServer::Impl {
    HttpServerConfig config;
    HttpHandler handler;
    HttpLaneOf laneOf;
    HttpErrorBody errorBody;
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    int spareFd = -1;  ///< given up to accept (and refuse) when the process is out of descriptors
    int port = 0;
    // Read by the event thread and the workers without a common lock, hence atomic. stopped is
    // separate: it is guarded by stopMutex and tells whether stop has already run.
    std::atomic<bool> stopping{false};
    bool stopped = false;
    std::mutex stopMutex;
    std::thread loop;
    std::vector<std::unique_ptr<Lane>> lanes;
    std::unordered_map<int, Connection> connections;
    // Open connections per peer. An entry goes away when its count reaches zero, so the map never
    // holds more addresses than there are connections.
    std::unordered_map<std::string, std::size_t> perAddress;
    uint64_t nextSerial = 1;
    std::mutex doneMutex;
    std::vector<Done> done;

    // Descriptors start at -1, so when start gives up halfway just those it had opened are closed.
    ~Impl() {
        for (int fd : {listenFd, epollFd, wakeFd, spareFd})
            if (fd >= 0) ::close(fd);
    }

    // The answer carries "Connection: close", so whoever sends it must also close the connection:
    // respond gets keepAlive false, while refuse and expire close it directly.
    std::string errorAnswer(int status, const std::string& code, const std::string& message, bool retry) {
        HttpResponse response;
        response.status = status;
        response.body = errorBody(status, code, message);
        if (retry) response.headers.emplace_back("Retry-After", std::to_string(config.retryAfterSeconds));
        return serialize(response, false);
    }

    // Replaces the whole event mask. Without EPOLLET the events are level-triggered: a condition
    // that still holds is reported again by the next epoll_wait, so no handler has to drain a
    // socket completely.
    void watch(Connection& c, uint32_t events) {
        epoll_event event{};
        event.events = events;
        event.data.fd = c.fd;
        epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &event);
    }

    // Erases the Connection, so every reference to it is dangling afterwards. fd is taken by value
    // because callers pass c.fd, a field of the entry that is erased.
    void closeConnection(int fd) {
        epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        auto it = connections.find(fd);
        if (it == connections.end()) return;
        auto count = perAddress.find(it->second.peer);
        if (count != perAddress.end() && --count->second == 0) perAddress.erase(count);
        connections.erase(it);
    }

    void acceptAll() {
        for (;;) {
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // An interrupted call or a client that left while still queued says nothing about
                // the other waiting clients, so accepting goes on.
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if ((errno == EMFILE || errno == ENFILE) && spareFd >= 0) {
                    // Out of descriptors: take the waiting client with the spare one and refuse it,
                    // rather than leave it (and the event) pending forever.
                    ::close(spareFd);
                    // If the reopening below fails, spareFd stays -1 and the next shortage returns
                    // from the loop instead of closing a number that may belong to another socket
                    // by then.
                    spareFd = -1;
                    int refused = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (refused >= 0) refuse(refused, "The backend has too many open connections; try again shortly");
                    spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                    continue;
                }
                return;
            }
            std::string peer = peerName(address);
            // Checked before perAddress is touched, so a client refused here leaves no entry with
            // a zero count behind.
            if (connections.size() >= config.maxConnections || stopping) {
                refuse(fd, "The backend has too many open connections; try again shortly");
                continue;
            }
            std::size_t& fromPeer = perAddress[peer];
            // With a cap of 256 the 256th connection sees a count of 255 and gets in; the next one
            // is refused. A refusal here implies a count above zero, so no empty entry is created.
            if (config.maxConnectionsPerAddress > 0 && fromPeer >= config.maxConnectionsPerAddress) {
                refuse(fd, "Too many open connections from this address; try again shortly");
                continue;
            }
            ++fromPeer;
            int on = 1;
            // Turns off Nagle's algorithm, so a short answer is not held back until earlier data
            // is acknowledged.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            Connection& c = connections[fd];
            c.fd = fd;
            c.serial = nextSerial++;
            c.peer = std::move(peer);
            c.deadline = after(config.readTimeoutSeconds);
            epoll_event event{};
            event.events = EPOLLIN | EPOLLRDHUP;
            event.data.fd = fd;
            epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event);
        }
    }

    // The socket never enters connections or epoll, so there is no later chance to write: one
    // non-blocking send, then close, whatever was taken.
    void refuse(int fd, const std::string& why) {
        std::string answer = errorAnswer(503, "too_many_connections", why, true);
        ssize_t ignored = ::send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        (void)ignored;
        ::close(fd);
    }

    // The answer goes out as far as the socket takes it now; the rest when it can take more.
    void respond(Connection& c, std::string bytes, bool keepAlive) {
        // writeSome may fail and erase c, or go on to parse the next request. Callers therefore do
        // not use c after respond.
        c.out = std::move(bytes);
        c.sent = 0;
        c.closeAfterWrite = !keepAlive;
        c.state = State::Writing;
        c.deadline = after(config.writeTimeoutSeconds);
        writeSome(c);
    }

    void writeSome(Connection& c) {
        while (c.sent < c.out.size()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
            // would by default end the process.
            ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                c.sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The socket is full. sent remembers the position, and run calls writeSome again
                // on EPOLLOUT.
                watch(c, EPOLLOUT);
                return;
            }
            closeConnection(c.fd);
            return;
        }
        c.out.clear();
        c.sent = 0;
        if (c.closeAfterWrite) {
            ::shutdown(c.fd, SHUT_WR);
            // The sending side is shut, so the client sees the end of the answer. readSome
            // discards what still arrives until the client closes or the linger deadline passes;
            // pipelined requests left in the buffer are dropped.
            c.state = State::Lingering;
            c.deadline = after(kLingerSeconds);
            c.in.clear();
            watch(c, EPOLLIN | EPOLLRDHUP);
            return;
        }
        c.state = State::Reading;
        // Leftover bytes count as the start of the next request, which gets the read timeout. With
        // an empty buffer the idle timeout runs until the first byte, when readSome sets the read
        // timeout.
        c.started = !c.in.empty();
        c.deadline = after(c.started ? config.readTimeoutSeconds : config.idleTimeoutSeconds);
        watch(c, EPOLLIN | EPOLLRDHUP);
        // A pipelined request may already be here.
        if (!c.in.empty()) parse(c);
    }

    void readSome(Connection& c) {
        char buffer[kReadChunk];
        for (;;) {
            ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                if (c.state == State::Lingering) continue;  // discarded
                // The deadline is set at the first byte and not moved by later ones, so sending a
                // byte now and then does not extend it.
                if (!c.started) {
                    c.started = true;
                    c.deadline = after(config.readTimeoutSeconds);
                }
                c.in.append(buffer, static_cast<std::size_t>(n));
                // Stops a fast sender from growing the buffer without end. With the default limits
                // that is above 8192 + 65536 + 16384 = 90112 bytes, more than the largest allowed
                // request, so parse can decide; the rest stays in the socket.
                if (c.in.size() > config.maxHeaderBytes + config.maxBodyBytes + kReadChunk) break;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n == 0 && c.state == State::Reading && !c.in.empty()) {
                // Half-closed after its request: the request is still answered.
                int fd = c.fd;
                c.ended = true;
                parse(c);
                // parse may have erased c, so the connection is looked up again by descriptor. If
                // it is still Reading, the request is incomplete and can never be completed,
                // because the client has stopped sending.
                auto it = connections.find(fd);
                if (it != connections.end() && it->second.state == State::Reading) closeConnection(fd);
                return;
            }
            closeConnection(c.fd);  // end of stream or a reset
            return;
        }
        if (c.state == State::Reading) parse(c);
    }

    // Hands a complete request to its lane, answers a broken one, or waits for more bytes.
    void parse(Connection& c) {
        HttpParseResult parsed = parseHttpRequest(c.in, {config.maxHeaderBytes, config.maxBodyBytes}, c.ended);
        if (parsed.kind == HttpParseResult::Kind::Refused) {
            respond(c, errorAnswer(parsed.status, parsed.code, parsed.message, false), false);
            return;
        }
        if (parsed.kind == HttpParseResult::Kind::NeedMore) {
            if (parsed.expectContinue) {
                static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                ssize_t ignored = ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
                (void)ignored;
            }
            return;
        }
        HttpRequest request = std::move(parsed.request);
        request.peer = c.peer;
        // Bytes after this request belong to a pipelined one. They wait in the buffer until
        // writeSome has sent this answer, which keeps answers in the order of the requests.
        c.in.erase(0, parsed.consumed);
        bool keepAlive = parsed.keepAlive;

        // An index past the end falls to the last lane: with two lanes, 5 becomes 1. start makes
        // sure there is at least one lane, so size() - 1 cannot wrap.
        std::size_t laneIndex = std::min(laneOf ? laneOf(request) : 0, lanes.size() - 1);
        Lane& lane = *lanes[laneIndex];
        {
            std::lock_guard lock(lane.mutex);
            // Counts the jobs waiting, not those being run. The state changes to Working just when
            // the job was queued, and the check after the lock relies on that.
            if (lane.jobs.size() < lane.config.queueLimit) {
                lane.jobs.push_back(Job{c.fd, c.serial, std::move(request), keepAlive});
                c.state = State::Working;
            }
        }
        if (c.state != State::Working) {
            respond(c, errorAnswer(503, "busy", "The backend is busy; send the request again shortly", true), false);
            return;
        }
        // With an empty mask further request bytes wait in the socket and do not wake the loop
        // while the handler runs.
        watch(c, 0);  // hang-ups are reported anyway
        lane.wake.notify_one();
    }

    void work(Lane& lane) {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(lane.mutex);
                lane.wake.wait(lock, [&] { return stopping || !lane.jobs.empty(); });
                // Tested after the wait even when stopping, so a worker first runs the jobs still
                // queued and leaves once there are none.
                if (lane.jobs.empty()) return;
                // The job is moved out under the lock and run without it, so parse can queue more
                // while the handler works.
                job = std::move(lane.jobs.front());
                lane.jobs.pop_front();
            }
            HttpResponse response;
            try {
                response = handler(job.request);
            } catch (const std::exception& e) {
                // The exception's text goes to the log; the client gets a fixed message without
                // it.
                logError("HTTP request ", job.request.path, " failed: ", e.what());
                response = HttpResponse{500, errorBody(500, "internal", "The request failed inside the backend")};
            }
            Done finished{job.fd, job.serial, serialize(response, job.keepAlive && !stopping), job.keepAlive};
            {
                std::lock_guard lock(doneMutex);
                done.push_back(std::move(finished));
            }
            // Adds one to the eventfd's counter, which wakes epoll_wait. Several answers may add
            // up before one collectDone takes them all.
            uint64_t one = 1;
            ssize_t ignored = ::write(wakeFd, &one, sizeof one);
            (void)ignored;
        }
    }

    void collectDone() {
        // Reading resets the counter, and it must come before the swap: an answer added after the
        // swap then raises the counter again and is not left waiting.
        uint64_t count = 0;
        ssize_t ignored = ::read(wakeFd, &count, sizeof count);
        (void)ignored;
        std::vector<Done> arrived;
        {
            std::lock_guard lock(doneMutex);
            arrived.swap(done);
        }
        for (Done& d : arrived) {
            auto it = connections.find(d.fd);
            // If descriptor 9 was closed and given to a new client, the job still carries the old
            // serial, say 4, while the connection has 7; the answer is dropped rather than sent to
            // the wrong client.
            if (it == connections.end() || it->second.serial != d.serial) continue;
            respond(it->second, std::move(d.bytes), d.keepAlive && !stopping);
        }
    }

    void expire() {
        auto now = Clock::now();
        std::vector<int> late;
        // The late ones are gathered first because closeConnection erases from the map being
        // walked.
        for (auto& [fd, c] : connections)
            if (c.state != State::Working && c.deadline <= now) late.push_back(fd);
        for (int fd : late) {
            Connection& c = connections[fd];
            if (c.state == State::Reading && c.started) {
                // A slow sender: told why, then closed.
                std::string answer =
                    errorAnswer(408, "request_timeout", "The request did not arrive in time", false);
                ssize_t ignored = ::send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                (void)ignored;
            }
            closeConnection(fd);
        }
    }

    void run() {
        epoll_event events[256];
        auto lastExpiry = Clock::now();
        while (!stopping) {
            // Returns after 100 ms even without events, so deadlines and stopping are looked at on
            // a quiet server too.
            int n = epoll_wait(epollFd, events, 256, 100);
            for (int i = 0; i < n; ++i) {
                int fd = events[i].data.fd;
                if (fd == listenFd) {
                    acceptAll();
                    continue;
                }
                if (fd == wakeFd) {
                    collectDone();
                    continue;
                }
                auto it = connections.find(fd);
                // An earlier event of the same batch may have closed this connection.
                if (it == connections.end()) continue;
                Connection& c = it->second;
                uint32_t what = events[i].events;
                if (c.state == State::Working) {
                    // The client went away while its request runs: its answer has nowhere to go,
                    // and the lane's answer is dropped by the serial check.
                    if (what & (EPOLLHUP | EPOLLERR)) closeConnection(fd);
                    continue;
                }
                if (c.state == State::Writing) {
                    if (what & (EPOLLHUP | EPOLLERR)) closeConnection(fd);
                    else if (what & EPOLLOUT) writeSome(c);
                    continue;
                }
                // A hang-up is also handled by reading, so bytes that arrived before it are taken
                // first and recv then reports the end.
                if (what & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) readSome(c);
            }
            auto now = Clock::now();
            if (now - lastExpiry >= std::chrono::milliseconds(100)) {
                lastExpiry = now;
                expire();
            }
        }
    }
};

// Sets up everything that can be refused before any thread exists, so a failure just destroys impl
// and its descriptors. On failure it returns null and puts the reason in error, if given.
std::unique_ptr<HttpServer> HttpServer::start(HttpServerConfig config, HttpHandler handler, HttpLaneOf laneOf,
                                              HttpErrorBody errorBody, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<HttpServer> {
        if (error) *error = why;
        return nullptr;
    };
    auto impl = std::make_unique<Impl>();
    if (config.lanes.empty()) config.lanes.push_back(HttpLane{});
    // The cap must leave descriptors for the store's connections and the log.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        // A limit of 1024 files leaves 896 connections. Up to 256 the cap is half, as subtracting
        // 128 would leave little or wrap below zero.
        std::size_t usable = files.rlim_cur > 256 ? files.rlim_cur - 128 : files.rlim_cur / 2;
        if (config.maxConnections > usable) {
            logWarning("Open connections capped at ", usable, " (the process may open ", files.rlim_cur,
                       " files), not ", config.maxConnections);
            config.maxConnections = usable;
        }
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string portText = std::to_string(config.port);
    if (getaddrinfo(config.host.c_str(), portText.c_str(), &hints, &found) != 0 || !found)
        return fail("cannot resolve " + config.host);
    for (addrinfo* a = found; a && impl->listenFd < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int on = 1;
        // Lets a restarted server bind its port while old connections still sit in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            impl->listenFd = fd;
        } else {
            ::close(fd);
        }
    }
    freeaddrinfo(found);
    if (impl->listenFd < 0) return fail("cannot listen on " + config.host + ":" + portText + ": " + std::strerror(errno));
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    // With port 0 the system picks the port, so the real one is read back from the socket for
    // port().
    getsockname(impl->listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    impl->port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                   : reinterpret_cast<sockaddr_in&>(bound).sin_port);

    impl->epollFd = epoll_create1(EPOLL_CLOEXEC);
    impl->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    impl->spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (impl->epollFd < 0 || impl->wakeFd < 0) return fail(std::string("cannot set up the event loop: ") + std::strerror(errno));
    for (int fd : {impl->listenFd, impl->wakeFd}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        epoll_ctl(impl->epollFd, EPOLL_CTL_ADD, fd, &event);
    }
    // These must be in place before the first worker starts, since workers use handler and
    // errorBody without a lock.
    impl->config = std::move(config);
    impl->handler = std::move(handler);
    impl->laneOf = std::move(laneOf);
    impl->errorBody = std::move(errorBody);
    for (const HttpLane& laneConfig : impl->config.lanes) {
        auto lane = std::make_unique<Lane>();
        lane->config = laneConfig;
        Lane* raw = lane.get();
        // At least one thread, or the lane's queue would fill and never be served.
        for (int i = 0; i < std::max(1, laneConfig.threads); ++i)
            lane->threads.emplace_back([owner = impl.get(), raw] { owner->work(*raw); });
        impl->lanes.push_back(std::move(lane));
    }
    // Started last because parse reads the list of lanes, which must not change from here on.
    impl->loop = std::thread([raw = impl.get()] { raw->run(); });
    return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpServer::~HttpServer() { stop(); }

int HttpServer::port() const { return impl_->port; }

// A second caller waits on the mutex until the first is done, then returns. It joins the workers,
// so calling it from a handler would wait for itself.
void HttpServer::stop() {
    std::lock_guard lock(impl_->stopMutex);
    if (impl_->stopped) return;
    impl_->stopped = true;
    impl_->stopping = true;
    uint64_t one = 1;
    ssize_t ignored = ::write(impl_->wakeFd, &one, sizeof one);
    (void)ignored;
    // The event thread ends first: no new jobs are queued after it, and connections may be used
    // from this thread.
    if (impl_->loop.joinable()) impl_->loop.join();
    for (auto& lane : impl_->lanes) {
        lane->wake.notify_all();
        for (std::thread& thread : lane->threads) thread.join();
    }
    // Answers of the requests that ran to the end go out as far as the sockets take them now.
    {
        std::lock_guard doneLock(impl_->doneMutex);
        for (Done& d : impl_->done) {
            ssize_t ignored = ::send(d.fd, d.bytes.data(), d.bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            (void)ignored;
        }
        impl_->done.clear();
    }
    for (auto& [fd, c] : impl_->connections) ::close(fd);
    impl_->connections.clear();
    impl_->perAddress.clear();
}

}  // namespace zs::backend
