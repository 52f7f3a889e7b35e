// The wire format: typed values and packets survive a round trip, and the decoder refuses
// everything outside the format without reading past the end.
#include "net/protocol/ByteWriter.h"
#include "net/protocol/PacketCodec.h"
#include "net/protocol/ProtocolLimits.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

// Builds sample packets, encodes and decodes them, and compares the resulting bytes, hashes and
// values with what is expected. The mixed argument list and the other sample fields meet in one
// filled packet, from which the round-trip, golden and truncation tests start, so changing a
// sample value also changes the golden hash of each type that writes it. The refusal test writes
// its malformed bytes by hand instead and looks for a fragment of the decoder's error text. The
// tests share no changing state and can run in any order.
NetArray everyValueType() {
    return {NetValue(),
            true,
            int32_t(-123456),
            1.5f,
            "text with ' quotes",
            Vec3(1, -2, 3.5f),
            Quat(0.5f, 0.1f, 0.2f, 0.3f),
            std::vector<int32_t>{1, 2, -3},
            std::vector<float>{0.25f},
            std::vector<bool>{true, false, true},
            std::vector<std::string>{"a", ""},
            std::vector<Vec3>{Vec3(1, 2, 3), Vec3()},
            std::vector<Quat>{kQuatIdentity},
            NetArray{Vec3(4, 5, 6), Quat(1, 0, 0, 0), int32_t(77)}};  // the posRot shape
}

// Sets the same fields whatever the type is and leaves it to the encoder to pick those the type
// carries: JoinLobby comes out as its single type byte although name, args and rooms are set.
Packet filled(PacketType type) {
    Packet p;
    p.type = type;
    p.protocolVersion = 7;
    p.gameVersion = "1.5";
    p.name = "RPC_SpawnCommand";
    p.text = "reason";
    p.actor = 3;
    p.master = 2;
    p.objectId = 3000001;
    p.target = RpcTarget::OthersBuffered;
    p.group = 4;
    p.maxPlayers = 4;
    p.open = false;
    p.visible = false;
    p.created = true;
    p.pos = Vec3(1, 2, 3);
    p.rot = Quat(0, 1, 0, 0);
    p.args = everyValueType();
    p.props = {{"mapName", "map1"}, {"sectorID", 2}};
    p.lobbyKeys = {"mapName", "sectorID"};
    p.rooms = {{"room", 2, 4, true, {{"mapName", "map1"}}}};
    p.players = {{1, "a"}, {2, "b"}};
    // The second stream has no values, so an empty list inside a list is covered too.
    p.streams = {{3000001, {Vec3(1, 1, 1), 0.5f}}, {5, {}}};
    return p;
}

// Kept by hand: a new packet type has to be added here, since the round-trip loop sees only what
// the array lists.
const PacketType kAllTypes[] = {
    PacketType::Hello,         PacketType::JoinLobby,     PacketType::LeaveLobby,
    PacketType::CreateRoom,    PacketType::JoinRoom,      PacketType::JoinRandom,
    PacketType::LeaveRoom,     PacketType::SetRoomFlags,  PacketType::SetRoomProps,
    PacketType::Rpc,           PacketType::Instantiate,   PacketType::Destroy,
    PacketType::Stream,        PacketType::Welcome,       PacketType::LobbyJoined,
    PacketType::RoomList,      PacketType::RoomJoined,    PacketType::CreateFailed,
    PacketType::JoinFailed,    PacketType::PlayerEntered, PacketType::PlayerLeft,
    PacketType::MasterChanged, PacketType::RoomUpdated,   PacketType::RpcEvent,
    PacketType::InstantiateEvent, PacketType::DestroyEvent, PacketType::StreamEvent,
    PacketType::LeftRoom,      PacketType::Notice,        PacketType::RoomListPart};

TEST(PacketCodec, EveryPacketTypeRoundTrips) {
    for (PacketType type : kAllTypes) {
        SCOPED_TRACE(packetTypeName(type));
        auto bytes = PacketCodec::encode(filled(type));
        auto decoded = PacketCodec::decode(bytes, kMaxServerPacketBytes);
        // Stops the test on a refusal, because the next lines dereference the packet.
        ASSERT_TRUE(decoded.packet) << decoded.error;
        EXPECT_EQ(decoded.packet->type, type);
        // Compares encodings rather than packets, since fields the type doesn't carry are not on
        // the wire and can't come back. A carried field that decoding lost or altered would change
        // these bytes.
        EXPECT_EQ(PacketCodec::encode(*decoded.packet), bytes);
    }
}

// The bytes of every packet type as released clients and servers speak them: a change of the
// layout must come with a new protocol version.
TEST(PacketCodec, WireBytesStayAsReleased) {
    struct Golden {
        PacketType type;
        size_t size;
        uint64_t fnv1a;
    };
    // RoomListPart has no row; it is compared with RoomList below. The sizes can be checked by
    // hand: JoinRoom is 19, one type byte, two bytes of string length and the 16 characters of the
    // name.
    const Golden golden[] = {
        {PacketType::Hello, 26, 0x1ca2231573c62820ull},
        {PacketType::JoinLobby, 1, 0x44bd29d473ccf433ull},
        {PacketType::LeaveLobby, 1, 0x44bd28d473ccf280ull},
        {PacketType::CreateRoom, 76, 0xcbdeae6a12c4c53eull},
        {PacketType::JoinRoom, 19, 0x53ad5c1228fcba06ull},
        {PacketType::JoinRandom, 1, 0x44bd2dd473ccfaffull},
        {PacketType::LeaveRoom, 1, 0x44bd2cd473ccf94cull},
        {PacketType::SetRoomFlags, 3, 0xee901d4f61d247d9ull},
        {PacketType::SetRoomProps, 34, 0x3d08c953708193d2ull},
        {PacketType::Rpc, 210, 0xe35742055a4503f1ull},
        {PacketType::Instantiate, 238, 0xb2c2b6ab9e23edd4ull},
        {PacketType::Destroy, 5, 0xdfd13175eeb27a13ull},
        {PacketType::Stream, 33, 0x35f9496223f90b73ull},
        {PacketType::Welcome, 13, 0x95eada1867b53690ull},
        {PacketType::LobbyJoined, 1, 0x44bd6ad473cd62a6ull},
        {PacketType::RoomList, 36, 0x681940506a029f0aull},
        {PacketType::RoomJoined, 101, 0x5ffd9daa1d2f31bbull},
        {PacketType::CreateFailed, 9, 0xc72b1321c9f396ffull},
        {PacketType::JoinFailed, 9, 0xb7f70b7e86fb3868ull},
        {PacketType::PlayerEntered, 17, 0x7f1aa11f1cbb7307ull},
        {PacketType::PlayerLeft, 5, 0x8cbce7a79964d27full},
        {PacketType::MasterChanged, 5, 0x458a71c8b05afea3ull},
        {PacketType::RoomUpdated, 36, 0xd0208aa927492262ull},
        {PacketType::RpcEvent, 213, 0x848bcdc7ae870be4ull},
        {PacketType::InstantiateEvent, 242, 0x15f2474522ba2db1ull},
        {PacketType::DestroyEvent, 5, 0x5d9d8042d16ab0d3ull},
        {PacketType::StreamEvent, 37, 0x43db37c94a8919ecull},
        {PacketType::LeftRoom, 1, 0x44bd75d473cd7557ull},
        {PacketType::Notice, 9, 0x7d5b341094305346ull},
    };
    for (const auto& g : golden) {
        SCOPED_TRACE(packetTypeName(g.type));
        auto bytes = PacketCodec::encode(filled(g.type));
        // The golden hashes hold only for this start value and multiplier. Each byte is mixed in
        // before the multiplication, so swapped bytes change the result, and overflow simply wraps
        // because the type is unsigned.
        uint64_t hash = 1469598103934665603ull;
        for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
        EXPECT_EQ(bytes.size(), g.size);
        EXPECT_EQ(hash, g.fnv1a);
    }
    Packet part = filled(PacketType::RoomListPart), list = filled(PacketType::RoomList);
    auto partBytes = PacketCodec::encode(part), listBytes = PacketCodec::encode(list);
    // Skips the first byte, the packet type, which is the one place where the two may differ.
    // Passing both end iterators makes a length difference count as unequal instead of reading
    // past the shorter one.
    EXPECT_TRUE(std::equal(partBytes.begin() + 1, partBytes.end(), listBytes.begin() + 1, listBytes.end()))
        << "a list's parts carry rooms as the list does";
}

TEST(PacketCodec, ValuesKeepTheirTypeAndContent) {
    Packet p = filled(PacketType::RpcEvent);
    auto decoded = PacketCodec::decode(PacketCodec::encode(p), kMaxServerPacketBytes);
    ASSERT_TRUE(decoded.packet);
    // Has to stop the test on a mismatch, as the loop indexes both lists with the same i.
    ASSERT_EQ(decoded.packet->args.size(), p.args.size());
    for (size_t i = 0; i < p.args.size(); ++i) {
        SCOPED_TRACE(netValueTypeName(p.args[i].type()));
        EXPECT_EQ(decoded.packet->args[i].type(), p.args[i].type());
        EXPECT_EQ(decoded.packet->args[i], p.args[i]);
    }
    // The quaternion is built as (1, 0, 0, 0) but prints as (0, 0, 0, 1): the constructor takes w
    // first, the text puts it last.
    EXPECT_EQ(decoded.packet->args.back().toString(), "[(4, 5, 6), (0, 0, 0, 1), 77]");
}

TEST(PacketCodec, EveryTruncationIsRefused) {
    for (PacketType type : {PacketType::Rpc, PacketType::RoomJoined, PacketType::StreamEvent, PacketType::CreateRoom}) {
        SCOPED_TRACE(packetTypeName(type));
        auto bytes = PacketCodec::encode(filled(type));
        // Runs from the empty input to one byte short of the whole; for the 210 bytes of Rpc that
        // is 0 to 209. The full length is left out because it decodes.
        for (size_t n = 0; n < bytes.size(); ++n) {
            // Copies the prefix into its own vector, so the bytes cut off are not sitting right
            // behind it for a decoder that reads too far.
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + long(n));
            EXPECT_FALSE(PacketCodec::decode(prefix, kMaxServerPacketBytes).packet) << n << " bytes";
        }
    }
}

// One malformed input. The error is a fragment that must occur in the decoder's message, not the
// whole message.
struct Refusal {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
};

// Writes a well-formed Rpc head and lets the callback write everything from the argument count on.
// The head must stay valid, or decoding would fail before it reaches the part under test.
std::vector<uint8_t> rpcWith(const std::function<void(ByteWriter&)>& args) {
    ByteWriter w;
    w.u8(static_cast<uint8_t>(PacketType::Rpc));
    w.i32(1);
    w.string("RPC_X");
    w.u8(0);
    args(w);
    return w.take();
}

TEST(PacketCodec, OutOfBoundsInputIsRefusedWithAReason) {
    std::string longName(kMaxNameBytes + 1, 'n');
    // The expected reason also pins the order of checks. The argument count over the limit has no
    // elements behind it, yet must give "array too long" and not "truncated", so the count is
    // judged before any element is read.
    const Refusal cases[] = {
        {"unknown type", {0xEE}, "unknown packet type"},
        {"bad bool", {static_cast<uint8_t>(PacketType::SetRoomFlags), 2, 0}, "bad bool"},
        {"trailing", {static_cast<uint8_t>(PacketType::JoinLobby), 0}, "trailing bytes"},
        {"name too long", [&] { ByteWriter w; w.u8(uint8_t(PacketType::JoinRoom)); w.string(longName); return w.take(); }(),
         "string too long"},
        {"unknown value tag", rpcWith([](ByteWriter& w) { w.u16(1); w.u8(99); }), "unknown value type"},
        {"too many arguments", rpcWith([](ByteWriter& w) { w.u16(kMaxArguments + 1); }), "array too long"},
        {"count beyond packet", rpcWith([](ByteWriter& w) { w.u16(1); w.u8(uint8_t(NetValueType::Vector3Array)); w.u16(50); }),
         "truncated"},
        {"nested too deep", rpcWith([](ByteWriter& w) {
             w.u16(1);
             // Each round opens an array with one element, which the next round fills with another
             // array; the tag after the loop is the innermost value.
             for (int i = 0; i < kMaxValueDepth; ++i) { w.u8(uint8_t(NetValueType::Array)); w.u16(1); }
             w.u8(0);
         }), "nested too deep"},
        {"too many properties", [] {
             ByteWriter w;
             w.u8(uint8_t(PacketType::SetRoomProps));
             w.u16(kMaxRoomProperties + 1);
             // The <= writes one property more than allowed, matching the count, so the packet is
             // complete and only the limit can refuse it.
             for (size_t i = 0; i <= kMaxRoomProperties; ++i) { w.string(test::numbered("k", i)); w.value(int32_t(1)); }
             return w.take();
         }(), "array too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = PacketCodec::decode(c.bytes, kMaxClientPacketBytes);
        EXPECT_FALSE(decoded.packet);
        EXPECT_NE(decoded.error.find(c.error), std::string::npos) << decoded.error;
    }
    // These bytes would also fail as a JoinLobby with trailing bytes; expecting "oversized" means
    // the size is checked first.
    std::vector<uint8_t> big(kMaxClientPacketBytes + 1, uint8_t(PacketType::JoinLobby));
    EXPECT_NE(PacketCodec::decode(big, kMaxClientPacketBytes).error.find("oversized"), std::string::npos);
}

TEST(PacketCodec, SenderSideCheckMatchesTheDecoderLimits) {
    NetValue deep = NetArray{NetArray{NetArray{1}}};
    // An empty string means the value may be sent, anything else is the reason it may not. Three
    // nested arrays are refused and two pass.
    EXPECT_NE(PacketCodec::checkValue(deep), "");
    EXPECT_EQ(PacketCodec::checkValue(NetArray{NetArray{1}}), "");
    EXPECT_NE(PacketCodec::checkValue(std::string(kMaxStringBytes + 1, 'x')), "");
    EXPECT_NE(PacketCodec::checkValue(std::vector<float>(kMaxArrayLength + 1)), "");
    // The limit is inclusive: exactly kMaxArrayLength elements pass, one more is refused.
    EXPECT_EQ(PacketCodec::checkValue(std::vector<float>(kMaxArrayLength)), "");
}

}  // namespace
}  // namespace zs
