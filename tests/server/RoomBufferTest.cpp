// The replay buffer's replacement rule, without a network.
#include "server/RoomBuffer.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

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
    EXPECT_EQ(buffer.bytes(), 4u * 6u);
}

}  // namespace
}  // namespace zs
