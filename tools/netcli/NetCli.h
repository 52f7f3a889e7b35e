// zs-netcli's session: runs text commands against a room server and prints every event it
// receives as one line, so operators and scripts can drive and watch zs-roomd.
#pragma once

#include "net/RoomConnection.h"

#include <chrono>
#include <string>
#include <vector>

namespace zs {

class NetCli {
public:
    explicit NetCli(RoomConnection::Settings settings) : settings_(std::move(settings)) {}

    /// Runs one command line; false ends the session (quit, or a failed expect).
    bool execute(const std::string& line);
    /// Receives for up to `seconds`, printing events.
    void pump(double seconds);
    /// Exit status: 0, or 1 after a failed expect or command.
    int status() const { return status_; }
    /// The command list for --help.
    static const char* commands();

private:
    void print(const std::string& line);
    std::string describe(const RoomConnection::Event& event);
    static NetValue parseValue(const std::string& text);

    RoomConnection::Settings settings_;
    RoomConnection connection_;
    std::vector<std::string> printed_;  ///< lines since the last expect matched
    int status_ = 0;
};

}  // namespace zs
