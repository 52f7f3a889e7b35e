// What went wrong in storage; the service turns it into an error answer.
#pragma once

#include <stdexcept>
#include <string>

namespace zs::backend {

class StorageError : public std::runtime_error {
public:
    enum class Kind {
        Failed,       ///< the statement or the store is broken
        Conflict,     ///< a unique key met a concurrent write; the same request may succeed again
        Unavailable,  ///< the store cannot be reached now
    };
    StorageError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace zs::backend
