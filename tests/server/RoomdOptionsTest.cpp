// zs-roomd's command line: good options set their fields, bad ones say what is wrong.
#include "server/RoomdOptions.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

std::optional<RoomdOptions> parse(std::vector<std::string> args, std::string& error, bool& help) {
    // The program name takes slot 0, as in a real argv. It goes in before the pointers are
    // collected, because inserting later would shift the strings and leave those pointers stale.
    args.insert(args.begin(), "zs-roomd");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return RoomdOptions::parse(int(argv.size()), argv.data(), error, help);
}

TEST(RoomdOptions, ParsesEveryOption) {
    std::string error;
    bool help = false;
    auto o = parse({"--port", "0", "--bind", "0.0.0.0", "--log", "r.log", "--max-peers", "10", "--max-rooms", "3",
                    "--msg-rate", "80", "--tick-ms", "4", "--quiet", "--max-per-address", "7",
                    "--max-players", "16", "--buffer-messages", "9", "--buffer-kb", "2", "--peer-queue-kb", "3",
                    "--pass-budget-ms", "0.5", "--relay-kbps", "5"},
                   error, help);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->port, 0);
    EXPECT_EQ(o->bind, "0.0.0.0");
    EXPECT_EQ(o->logFile, "r.log");
    EXPECT_EQ(o->maxPeers, 10u);
    EXPECT_EQ(o->maxRooms, 3u);
    EXPECT_EQ(o->messageRate, 80);
    EXPECT_EQ(o->tickMs, 4);
    EXPECT_TRUE(o->quiet);
    EXPECT_EQ(o->maxPeersPerAddress, 7u);
    EXPECT_EQ(o->maxPlayers, 16);
    EXPECT_EQ(o->bufferMessages, 9u);
    // Sizes given in kilobytes are stored as bytes with a factor of 1024: 2 becomes 2048, 3
    // becomes 3072, and --relay-kbps 5 becomes 5120 bytes per second.
    EXPECT_EQ(o->bufferBytes, 2048u);
    EXPECT_EQ(o->peerQueueBytes, 3072u);
    EXPECT_DOUBLE_EQ(o->passBudgetMs, 0.5);
    EXPECT_EQ(o->relayBytesPerSecond, 5120u);
    EXPECT_EQ(parse({}, error, help)->maxPlayers, 4) << "four players unless told otherwise";
    EXPECT_EQ(parse({}, error, help)->bind, "127.0.0.1") << "loopback unless told otherwise";
    // Help yields no options, just like an error, so the flag is what tells the two apart.
    EXPECT_FALSE(parse({"--help"}, error, help));
    EXPECT_TRUE(help);
}

TEST(RoomdOptions, RefusesBadValuesWithAReason) {
    struct Case {
        std::vector<std::string> args;
        // A fragment the message must contain, mostly the option's name, so wording can change
        // while the culprit stays named.
        const char* error;
    };
    // Covers values just outside a range (0 and 17 players), far outside it (port 70000 exceeds
    // 65535), text in place of a number, a missing value and an unknown option.
    const Case cases[] = {
        {{"--port", "70000"}, "--port"},          {{"--port", "x"}, "--port"},
        {{"--port"}, "needs a value"},            {{"--max-peers", "0"}, "--max-peers"},
        {{"--max-peers", "5000"}, "--max-peers"}, {{"--msg-rate", "-1"}, "--msg-rate"},
        {{"--tick-ms", "0"}, "--tick-ms"},        {{"--frobnicate"}, "unknown option"},
        {{"--max-players", "17"}, "from 1 to 16"}, {{"--max-players", "0"}, "--max-players"},
        {{"--buffer-kb", "0"}, "--buffer-kb"},    {{"--pass-budget-ms", "0"}, "--pass-budget-ms"},
        {{"--max-per-address", "x"}, "--max-per-address"}, {{"--relay-kbps", "0"}, "--relay-kbps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // Fresh for each case, so a message left by an earlier one cannot satisfy the search
        // below.
        std::string error;
        bool help = false;
        EXPECT_FALSE(parse(c.args, error, help));
        // A bad value must not look like a request for help.
        EXPECT_FALSE(help);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace zs
