// Entry point of zs-netcli: a scriptable client of zs-roomd.
#include "engine/core/Log.h"
#include "tools/netcli/NetCli.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {
// main sets only the version and name defaults; host and port keep those of
// RoomConnection::Settings, so this text depends on both places.
const char* kUsage =
    "usage: zs-netcli [--host H] [--port P] [--version V] [--name N] [-e \"cmd; cmd\"] [--script FILE]\n"
    "Connects to zs-roomd and runs commands from -e, the script or standard input, printing\n"
    "every received event as a line. Defaults: 127.0.0.1, 5055, version 1.5, name netcli.";
}

int main(int argc, char** argv) {
    zs::RoomConnection::Settings settings;
    settings.gameVersion = "1.5";
    settings.playerName = "netcli";
    std::string inline_, script;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option given last without its value matches none of the value branches below and ends
        // as a bad option with status 2.
        bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::printf("%s\n%s\n", kUsage, zs::NetCli::commands());
            return 0;
        } else if (a == "--host" && hasValue) settings.host = argv[++i];
        else if (a == "--port" && hasValue) settings.port = static_cast<uint16_t>(std::atoi(argv[++i]));
        else if (a == "--version" && hasValue) settings.gameVersion = argv[++i];
        else if (a == "--name" && hasValue) settings.playerName = argv[++i];
        else if (a == "-e" && hasValue) inline_ = argv[++i];
        else if (a == "--script" && hasValue) script = argv[++i];
        else {
            std::fprintf(stderr, "zs-netcli: bad option %s\n%s\n", a.c_str(), kUsage);
            return 2;
        }
    }
    zs::NetCli cli(settings);
    // In batch mode a script wins over -e when both are given, and the first command returning
    // false ends the run.
    if (!inline_.empty() || !script.empty()) {
        std::stringstream commands;
        if (!script.empty()) {
            std::ifstream file(script);
            if (!file) {
                std::fprintf(stderr, "zs-netcli: cannot read %s\n", script.c_str());
                return 2;
            }
            commands << file.rdbuf();
        } else {
            // Semicolons become line breaks, so "connect; lobby" runs as two lines; execute skips
            // the leading blank of the second.
            for (char c : inline_) commands << (c == ';' ? '\n' : c);
        }
        for (std::string line; std::getline(commands, line);)
            if (!cli.execute(line)) break;
        return cli.status();
    }
    // Interactive: keep printing events while waiting for the next line.
    std::string pending;
    while (true) {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        // The zero timeout keeps this check from blocking; the pump at the end of the loop
        // receives events and sets the pace.
        if (::poll(&fd, 1, 0) > 0) {
            char buf[4096];
            ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) break;
            // One read can bring several lines or part of one. If lobby, a line break and wa
            // arrive together, lobby runs and wa waits in pending for its remainder.
            pending.append(buf, size_t(n));
            size_t nl;
            bool quit = false;
            while ((nl = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                if (!cli.execute(line)) { quit = true; break; }
            }
            if (quit) break;
        }
        cli.pump(0.02);
    }
    return cli.status();
}
