// zs-roomd's command line: good options set their fields, bad ones say what is wrong.
#include "server/RoomdOptions.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

std::optional<RoomdOptions> parse(std::vector<std::string> args, std::string& error, bool& help) {
    args.insert(args.begin(), "zs-roomd");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return RoomdOptions::parse(int(argv.size()), argv.data(), error, help);
}

TEST(RoomdOptions, ParsesEveryOption) {
    std::string error;
    bool help = false;
    auto o = parse({"--port", "0", "--bind", "0.0.0.0", "--log", "r.log", "--max-peers", "10", "--max-rooms", "3",
                    "--msg-rate", "80", "--tick-ms", "4", "--quiet"},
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
    EXPECT_EQ(parse({}, error, help)->bind, "127.0.0.1") << "loopback unless told otherwise";
    EXPECT_FALSE(parse({"--help"}, error, help));
    EXPECT_TRUE(help);
}

TEST(RoomdOptions, RefusesBadValuesWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--port", "70000"}, "--port"},          {{"--port", "x"}, "--port"},
        {{"--port"}, "needs a value"},            {{"--max-peers", "0"}, "--max-peers"},
        {{"--max-peers", "5000"}, "--max-peers"}, {{"--msg-rate", "-1"}, "--msg-rate"},
        {{"--tick-ms", "0"}, "--tick-ms"},        {{"--frobnicate"}, "unknown option"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::string error;
        bool help = false;
        EXPECT_FALSE(parse(c.args, error, help));
        EXPECT_FALSE(help);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace zs
