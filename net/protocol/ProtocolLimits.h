// Sizes the wire protocol accepts. Decoding refuses anything beyond them, so a hostile peer
// cannot make the server allocate without bound; the server adds its own per-room limits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zs {

/// Bumped on every incompatible change of the packet layout; checked at connect.
inline constexpr uint16_t kProtocolVersion = 1;

/// Largest packet a client may send.
inline constexpr size_t kMaxClientPacketBytes = 16 * 1024;
/// Largest packet a server sends (room lists and joins can be long).
inline constexpr size_t kMaxServerPacketBytes = 1024 * 1024;
/// Names: rooms, players, templates, messages, property keys, game versions.
inline constexpr size_t kMaxNameBytes = 64;
/// Any other text value (string arguments, reasons).
inline constexpr size_t kMaxStringBytes = 4096;
/// Elements of one array value.
inline constexpr size_t kMaxArrayLength = 4096;
/// Arrays inside arrays: posRot-style lists may hold typed arrays, but no deeper.
inline constexpr int kMaxValueDepth = 3;
/// Arguments of one message.
inline constexpr size_t kMaxArguments = 64;
/// Custom properties of one room; also the lobby-listed keys.
inline constexpr size_t kMaxRoomProperties = 32;
/// Lobby-listed properties of one room, encoded (each listed room costs the lobby this much).
inline constexpr size_t kMaxLobbyPropertyBytes = 512;
/// A room list longer than this goes out in several packets (ENet refuses packets past twice
/// kMaxClientPacketBytes on the server's host).
inline constexpr size_t kRoomListPartBytes = 16 * 1024;
/// Object entries in one stream packet.
inline constexpr size_t kMaxStreamEntries = 512;
/// Rooms and players in one list packet.
inline constexpr size_t kMaxListEntries = 8192;

/// Ids below this belong to scene objects (placed by the level on every peer, owned by the
/// master); above it each player owns the block actor * kIdsPerActor .. + kIdsPerActor - 1.
inline constexpr int32_t kIdsPerActor = 1'000'000;
/// Highest actor number a room hands out, so ids stay within int32.
inline constexpr int32_t kMaxActorNumber = 2146;

/// Default room service port.
inline constexpr uint16_t kDefaultRoomPort = 5055;

}  // namespace zs
