/*
 * Turns typed command lines into calls on one room connection, and the events that come back into
 * printed text. execute splits a line into words, runs the matching branch, flushes the connection
 * and ends with a short pump, which polls events, words them with describe and prints them.
 * Printed entries are also kept in printed_, which the expect command searches, so a script can
 * wait for something that has already arrived. The return value of execute says whether to go on,
 * while status_ turns to 1 at the first failure and stays there.
 */
#include "tools/netcli/NetCli.h"

#include <charconv>
#include <cstdio>
#include <sstream>
#include <thread>

namespace zs {

const char* NetCli::commands() {
    return "commands (one per line, or separated by ';' with -e):\n"
           "  connect                      connect and say hello (game version from --version)\n"
           "  lobby                        join the lobby; room lists follow as they change\n"
           "  create NAME [MAX] [k=v ...]  create a room; every property is lobby-listed\n"
           "  join NAME | random | leave   join by name, join any open room, leave\n"
           "  flags OPEN VISIBLE           set the room's open and visible flags (0 or 1)\n"
           "  props k=v ...                set room properties\n"
           "  rpc OBJECT NAME TARGET [v ...]  send a message (TARGET All, Others, MasterClient,\n"
           "                               AllBuffered, OthersBuffered)\n"
           "  spawn OBJECT TEMPLATE [x y z]  networked creation with an id of our block\n"
           "  destroy OBJECT | stream OBJECT [v ...]\n"
           "  wait SECONDS                 print events for a while\n"
           "  expect TEXT [SECONDS]        wait for an event line containing TEXT (default 5 s);\n"
           "                               exits with status 1 if none comes\n"
           "  quit\n"
           "values: 3 (int), 1.5 (float), true/false, v(1,2,3), q(x,y,z,w), anything else a string";
}

// Flushing after each entry lets a program reading through a pipe see it at once. Error lines go
// through here too, so expect can match them as well as events.
void NetCli::print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    printed_.push_back(line);
}

// Tries the narrowest reading first and falls back to the plain text, so no input is an error. The
// order matters: 3 would also parse as a float, so the int test has to come before it.
NetValue NetCli::parseValue(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    int32_t i;
    auto end = text.data() + text.size();
    // The whole text must be used up: for 1.5 the int parse stops at the point, p differs from end
    // and the float test takes over. An integer too large for 32 bits, such as 3000000000, also
    // ends up as a float.
    if (auto [p, ec] = std::from_chars(text.data(), end, i); ec == std::errc() && p == end) return i;
    float f;
    if (auto [p, ec] = std::from_chars(text.data(), end, f); ec == std::errc() && p == end) return f;
    auto numbers = [&](size_t skip) {
        std::vector<float> v;
        // Drops the prefix and the closing bracket: v(1,2,3) has 8 characters, so 8 - 2 - 1 = 5
        // are kept, giving 1,2,3.
        std::string inner = text.substr(skip, text.size() - skip - 1);
        std::stringstream in(inner);
        std::string part;
        while (std::getline(in, part, ',')) v.push_back(std::stof(part));
        return v;
    };
    // std::stof throws on a part that is no number, as in v(a,b,c); the catch lets such text go
    // out as a string, like one with the wrong count of parts.
    try {
        if (text.rfind("v(", 0) == 0 && text.back() == ')') {
            auto v = numbers(2);
            if (v.size() == 3) return Vec3(v[0], v[1], v[2]);
        }
        if (text.rfind("q(", 0) == 0 && text.back() == ')') {
            auto v = numbers(2);
            // The typed order is x, y, z, w but the constructor is given w first, so q(0,0,0,1)
            // becomes Quat(1, 0, 0, 0).
            if (v.size() == 4) return Quat(v[3], v[0], v[1], v[2]);
        }
    } catch (...) {
    }
    return text;
}

// Builds the text of one event as a single string, which may hold line breaks for room lists and
// streams. It stays one entry in printed_, so a matching expect uses up the entire list.
std::string NetCli::describe(const RoomConnection::Event& event) {
    if (event.kind == RoomConnection::Event::Kind::Disconnected) return "disconnected: " + event.reason;
    const Packet& p = event.packet;
    std::ostringstream out;
    auto args = [&](const NetArray& values) {
        for (const auto& v : values) out << ' ' << v.toString();
    };
    switch (p.type) {
        case PacketType::Welcome: out << "connected " << p.text; break;
        case PacketType::LobbyJoined: out << "lobby joined"; break;
        case PacketType::RoomListPart:
        case PacketType::RoomList:
            out << (p.type == PacketType::RoomList ? "room list: " : "room list part: ") << p.rooms.size() << " rooms";
            for (const auto& r : p.rooms) {
                out << "\n  room " << r.name << " players=" << r.players << "/" << r.maxPlayers;
                for (const auto& [k, v] : r.props) out << ' ' << k << '=' << v.toString();
            }
            break;
        case PacketType::RoomJoined:
            out << (p.created ? "created room " : "joined room ") << p.name << " actor=" << p.actor
                << " master=" << p.master << " players=" << p.players.size() << "/" << int(p.maxPlayers);
            break;
        case PacketType::CreateFailed: out << "create failed: " << p.text; break;
        case PacketType::JoinFailed: out << "join failed: " << p.text; break;
        case PacketType::PlayerEntered:
            for (const auto& pl : p.players) out << "player entered " << pl.actor << ' ' << pl.name;
            break;
        case PacketType::PlayerLeft: out << "player left " << p.actor; break;
        case PacketType::MasterChanged: out << "master " << p.master; break;
        case PacketType::RoomUpdated:
            out << "room updated open=" << p.open << " visible=" << p.visible;
            for (const auto& [k, v] : p.props) out << ' ' << k << '=' << v.toString();
            break;
        case PacketType::RpcEvent:
            out << "rpc from=" << p.actor << " object=" << p.objectId << ' ' << p.name;
            args(p.args);
            break;
        case PacketType::InstantiateEvent:
            out << "spawn owner=" << p.actor << " object=" << p.objectId << ' ' << p.name << " at "
                << NetValue(p.pos).toString();
            break;
        case PacketType::DestroyEvent: out << "destroy object=" << p.objectId; break;
        case PacketType::StreamEvent:
            for (size_t i = 0; i < p.streams.size(); ++i) {
                if (i) out << '\n';
                out << "stream from=" << p.actor << " object=" << p.streams[i].objectId;
                args(p.streams[i].data);
            }
            break;
        case PacketType::LeftRoom: out << "left room"; break;
        case PacketType::Notice: out << "notice: " << p.text; break;
        default: out << packetTypeName(p.type); break;
    }
    return out.str();
}

void NetCli::pump(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The body runs before the clock is tested, so pump(0) still does one round of receiving. The
    // inner loop goes on while events keep coming, so a busy connection can hold it past the
    // deadline.
    do {
        RoomConnection::Event ev;
        while (connection_.poll(ev, 10)) print(describe(ev));
    } while (std::chrono::steady_clock::now() < until);
}

bool NetCli::execute(const std::string& line) {
    // Words split at blanks; '...' or "..." keeps blanks and makes a value a string.
    std::vector<std::string> w;
    // Remembers for each word whether it had a quoted piece, since the quotes themselves are gone
    // after splitting. With k='3' the word becomes k=3, and the flag makes props keep the value as
    // the string 3 instead of an int.
    std::vector<bool> quoted;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == ' ' || line[i] == '\t') { ++i; continue; }
        std::string word;
        bool q = false;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] == '"' || line[i] == '\'') {
                char close = line[i];
                size_t end = line.find(close, i + 1);
                // An unclosed quote takes the rest of the line; i then passes the end, which stops
                // both loops.
                if (end == std::string::npos) end = line.size();
                word += line.substr(i + 1, end - i - 1);
                q = true;
                i = end + 1;
            } else {
                word += line[i++];
            }
        }
        w.push_back(word);
        quoted.push_back(q);
    }
    if (w.empty() || w[0][0] == '#') return true;
    const std::string& cmd = w[0];
    // Returns true so that a failed command marks the exit status but lets the following lines
    // run.
    auto fail = [&](const std::string& why) {
        print("error: " + why);
        status_ = 1;
        return true;
    };
    auto seconds = [&](size_t i, double def) {
        if (i >= w.size()) return def;
        try { return std::stod(w[i]); } catch (...) { return def; }
    };
    // A missing, non-numeric or out-of-range word gives the default and raises no error.
    auto number = [&](size_t i, int def) {
        if (i >= w.size()) return def;
        try { return std::stoi(w[i]); } catch (...) { return def; }
    };
    auto values = [&](size_t from) {
        NetArray out;
        for (size_t i = from; i < w.size(); ++i) out.push_back(quoted[i] ? NetValue(w[i]) : parseValue(w[i]));
        return out;
    };
    auto props = [&](size_t from, std::vector<std::string>* keys) {
        NetProperties out;
        for (size_t i = from; i < w.size(); ++i) {
            // Splits at the first equals sign, so a=b=c has the key a and the value b=c. Words
            // without one, or starting with it, are passed over.
            auto eq = w[i].find('=');
            if (eq == std::string::npos || eq == 0) continue;
            std::string text = w[i].substr(eq + 1);
            out.emplace_back(w[i].substr(0, eq), quoted[i] ? NetValue(text) : parseValue(text));
            if (keys) keys->push_back(w[i].substr(0, eq));
        }
        return out;
    };
    bool ok = true;
    if (cmd == "quit") return false;
    if (cmd == "connect") {
        if (!connection_.connect(settings_)) return fail("cannot connect");
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Takes one event per turn so that the state is tested again after each. The loop ends
        // once the connection leaves Connecting or after 10 seconds, and the check below covers a
        // refusal and a timeout alike.
        while (connection_.state() == RoomConnection::State::Connecting &&
               std::chrono::steady_clock::now() < until) {
            RoomConnection::Event ev;
            if (connection_.poll(ev, 20)) print(describe(ev));
        }
        if (!connection_.connected()) return fail("not connected");
        return true;
    } else if (cmd == "lobby") ok = connection_.joinLobby();
    else if (cmd == "create" && w.size() >= 2) {
        RoomConnection::RoomOptions o;
        o.maxPlayers = static_cast<uint8_t>(number(2, 4));
        o.props = props(3, &o.lobbyKeys);
        ok = connection_.createRoom(w[1], o);
    } else if (cmd == "join" && w.size() >= 2) ok = connection_.joinRoom(w[1]);
    else if (cmd == "random") ok = connection_.joinRandom();
    else if (cmd == "leave") ok = connection_.leaveRoom();
    else if (cmd == "flags" && w.size() >= 3) ok = connection_.setRoomFlags(number(1, 1) != 0, number(2, 1) != 0);
    else if (cmd == "props") ok = connection_.setRoomProps(props(1, nullptr));
    else if (cmd == "rpc" && w.size() >= 4) {
        RpcTarget target;
        if (!parseRpcTarget(w[3], target)) return fail("unknown target " + w[3]);
        ok = connection_.rpc(number(1, 0), w[2], target, values(4));
    } else if (cmd == "spawn" && w.size() >= 3) {
        Vec3 pos(float(number(3, 0)), float(number(4, 0)), float(number(5, 0)));
        ok = connection_.instantiate(number(1, 0), w[2], pos, kQuatIdentity, 0);
    } else if (cmd == "destroy" && w.size() >= 2) ok = connection_.destroy(number(1, 0));
    else if (cmd == "stream" && w.size() >= 2) ok = connection_.stream({{number(1, 0), values(2)}});
    else if (cmd == "wait") {
        pump(seconds(1, 1.0));
        return true;
    } else if (cmd == "expect" && w.size() >= 2) {
        double limit = seconds(2, 5.0);
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        // Looks for the first match and drops it with everything before it, so successive expects
        // move forward in order. With A, B and C stored, expect B leaves only C for the next one.
        auto seen = [&] {
            for (size_t i = 0; i < printed_.size(); ++i)
                if (printed_[i].find(w[1]) != std::string::npos) {
                    printed_.erase(printed_.begin(), printed_.begin() + long(i) + 1);
                    return true;
                }
            return false;
        };
        // Stored lines are searched before the clock is read, so a line printed earlier matches
        // even with a limit of 0. On timeout the false result ends the session, unlike other
        // failures.
        while (!seen()) {
            if (std::chrono::steady_clock::now() >= until) {
                print("error: expected \"" + w[1] + "\" within " + std::to_string(limit) + " s");
                status_ = 1;
                return false;
            }
            RoomConnection::Event ev;
            if (connection_.poll(ev, 10)) print(describe(ev));
        }
        return true;
    } else {
        return fail("unknown or incomplete command: " + line);
    }
    // Only the branches that set ok get here; quit, connect, wait and expect have returned by now.
    connection_.flush();
    if (!ok) return fail(cmd + " refused (see the warning above)");
    pump(0);
    return true;
}

}  // namespace zs
