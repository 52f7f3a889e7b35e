// Database::open lives with the drivers it chooses between, so the storage interface
// (backend/Database.h) knows no driver and the drivers depend on the interface only.
#include "backend/Database.h"
#include "backend/storage/PostgresDatabase.h"
#include "backend/storage/SqliteDatabase.h"

namespace zs::backend {

std::unique_ptr<Database> Database::open(const std::string& target, int connections) {
    if (target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0)
        return std::make_unique<PostgresDatabase>(target, connections);
    return std::make_unique<SqliteDatabase>(target, connections);
}

}  // namespace zs::backend
