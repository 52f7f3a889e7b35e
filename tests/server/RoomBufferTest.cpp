// The replay buffer's replacement rule, without a network.
#include "server/RoomBuffer.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

// Parentheses pick the iterator-range constructor, which adds no terminator, so an entry weighs
// its text length: "1234" counts as 4 bytes.
RoomBuffer::Bytes bytes(std::string text) {
    return std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end());
}

std::vector<std::string> contents(const RoomBuffer& buffer) {
    std::vector<std::string> out;
    buffer.forEach([&](const std::vector<uint8_t>& b) { out.emplace_back(b.begin(), b.end()); });
    return out;
}

TEST(RoomBuffer, SameObjectNameAndSenderReplacesAndMovesToTheEnd) {
    RoomBuffer buffer;
    buffer.add(1, "", 0, bytes("create1"));
    buffer.add(1, "RPC_Controls", 1, bytes("c1"));
    buffer.add(1, "RPC_Skin", 1, bytes("skin"));
    buffer.add(1, "RPC_Controls", 2, bytes("other sender"));
    buffer.add(2, "RPC_Controls", 1, bytes("other object"));
    // Object, name and sender all match "c1", so that entry goes and "c2" joins the end. The
    // entries that differ in just the sender or just the object stay.
    buffer.add(1, "RPC_Controls", 1, bytes("c2"));
    std::vector<std::string> expected = {"create1", "skin", "other sender", "other object", "c2"};
    EXPECT_EQ(contents(buffer), expected);

    buffer.removeObject(1);
    EXPECT_EQ(contents(buffer), std::vector<std::string>{"other object"});
    buffer.add(1, "RPC_Controls", 1, bytes("after"));  // the index forgot the removed entries
    EXPECT_EQ(buffer.size(), 2u);
}

TEST(RoomBuffer, PerFrameRelayKeepsTheBufferFlat) {
    RoomBuffer buffer;
    for (int frame = 0; frame < 10000; ++frame)
        for (int sender = 1; sender <= 4; ++sender)
            buffer.add(sender * 1000000 + 1, "RPC_Controls", sender, bytes("frame" + std::to_string(frame % 10)));
    EXPECT_EQ(buffer.size(), 4u);
    // frame % 10 holds each text at six characters, so 40000 adds to four distinct keys must end
    // as 4 entries and 24 bytes.
    EXPECT_EQ(buffer.bytes(), 4u * 6u);
}

TEST(RoomBuffer, LimitsRefuseNewEntriesButLetReplacementsThatFit) {
    RoomBuffer buffer;
    buffer.setLimits(2, 10);
    EXPECT_TRUE(buffer.add(1, "a", 1, bytes("1234")));
    EXPECT_TRUE(buffer.add(1, "b", 1, bytes("1234")));
    EXPECT_FALSE(buffer.add(1, "c", 1, bytes("1"))) << "count limit";
    // 8 - 4 + 6 = 10 bytes: reaching the limit is allowed, and the full count of two does not
    // matter because no entry is added.
    EXPECT_TRUE(buffer.add(1, "a", 1, bytes("123456"))) << "a replacement within the byte limit";
    // 10 - 4 + 5 = 11 bytes is refused, and the old "1234" must keep its place.
    EXPECT_FALSE(buffer.add(1, "b", 1, bytes("12345"))) << "a replacement past the byte limit";
    std::vector<std::string> expected = {"1234", "123456"};
    EXPECT_EQ(contents(buffer), expected);
    EXPECT_EQ(buffer.bytes(), 10u);
    buffer.removeObject(1);
    EXPECT_TRUE(buffer.add(2, "c", 1, bytes("1234567890")));
}

}  // namespace
}  // namespace zs
