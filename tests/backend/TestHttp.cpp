/*
 * Sends a hand-built HTTP request over a loopback socket and splits the raw answer, and runs the
 * server program as a child process that can take such requests. The process side rests on the
 * client side: the constructor picks a port, forks, and polls the health path until it answers 200
 * or the child exits. Failures show as a status or port of 0, not as exceptions.
 */
#include "tests/backend/TestHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>

namespace zs::backend::test {

HttpAnswer httpRequest(int port, const std::string& method, const std::string& path, const std::string& body,
                       const std::string& ticket) {
    HttpAnswer answer;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return answer;
    timeval timeout{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return answer;
    }
    // Asking the server to close is what ends the read loop below, which stops when recv returns 0
    // and does not look at Content-Length.
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!ticket.empty()) request += "X-Session-Ticket: " + ticket + "\r\n";
    if (method != "GET") request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    std::size_t sent = 0;
    while (sent < request.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error instead of a SIGPIPE that would kill the test; an answer sent before the
        // close can still be read.
        ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string raw;
    char buffer[16384];
    for (;;) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        raw.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    auto space = raw.find(' ');
    auto split = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.1 ", 0) != 0 || space == std::string::npos || split == std::string::npos) return answer;
    answer.status = std::atoi(raw.c_str() + space + 1);
    answer.body = raw.substr(split + 4);
    // Keeping the last header's line end lets header() find where every value stops.
    answer.head = raw.substr(0, split + 2);
    return answer;
}

std::string HttpAnswer::header(const std::string& name) const {
    // The leading line break ties the name to the start of a line, so "Length" does not match
    // inside "Content-Length".
    std::string key = "\r\n" + name + ": ";
    auto at = head.find(key);
    if (at == std::string::npos) return {};
    at += key.size();
    return head.substr(at, head.find("\r\n", at) - at);
}

int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system choose; getsockname then tells which port it took.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

std::string BackendProcess::defaultProgram() { return ZS_BINARY_DIR "/app/zs-backend"; }

BackendProcess::BackendProcess(const std::string& database, const std::string& logFile,
                               const std::vector<std::string>& options, const std::string& program) {
    int port = freePort();
    std::string portText = std::to_string(port);
    std::vector<std::string> args = {"zs-backend", "--port", portText, "--db", database, "--log", logFile};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until execv.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the test process.
        _exit(127);
    }
    for (int i = 0; i < 600; ++i) {
        HttpAnswer health = httpRequest(port, "GET", "/v1/health", "");
        if (health.status == 200) {
            port_ = port;
            return;
        }
        int status = 0;
        // A child that ended early is reaped here, and clearing pid_ keeps kill9 from signalling a
        // number the system may have reused.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        usleep(100 * 1000);
    }
}

void BackendProcess::kill9() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Waiting reaps the child, so it is truly gone when this returns.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace zs::backend::test
