// Creates the backend's tables and brings an older store up to the current version, on either
// dialect, once at start.
#pragma once

#include "backend/Database.h"

namespace zs::backend {

class Schema {
public:
    /// The version this build writes.
    static int currentVersion();
    /// Applies every missing migration, each in its own transaction; returns the version the store
    /// is at. A store newer than this build is refused (throws StorageError).
    static int migrate(Database& database);
};

}  // namespace zs::backend
