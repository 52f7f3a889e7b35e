// The level session's part of the game: its component types, and what a game needs to play a
// level (the room client, the device identity, the location keys of a level started from the
// command line).
#pragma once

namespace zs {

class Engine;
struct AppOptions;

/// Registers the session's component types by name; safe to call more than once.
void registerSessionTypes();

/// Installs the room client (offline, or connecting to --rooms HOST:PORT and creating or
/// joining --room NAME), the device identity when no one did, and for
/// --scene NAME --sector N the location keys "locationName" and "locationNum" before the
/// scene starts.
void installSession(Engine& engine, const AppOptions& options);

}  // namespace zs
