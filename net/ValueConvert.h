// Between the engine's Value (handler arguments) and the wire's NetValue. Object handles do not
// travel; a mixed array is a ValueList (nested no deeper than the wire carries).
#pragma once

#include "engine/core/Value.h"
#include "net/protocol/NetValue.h"

#include <optional>
#include <string>

namespace zs {

/// nullopt (with `why` set) for a value that cannot travel.
std::optional<NetValue> toNetValue(const Value& value, std::string& why);
/// nullopt (with `why` set) for a wire value no handler can take.
std::optional<Value> toValue(const NetValue& value, std::string& why);

}  // namespace zs
