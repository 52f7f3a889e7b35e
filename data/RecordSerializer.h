// The object serializer behind the saved text form of a record: a tag, the record's class name,
// then the record's own fields. Decoding checks the class, lets the record read its fields and
// refuses trailing bytes.
#pragma once

#include "data/ParentClass.h"

#include <string>
#include <string_view>

namespace zs {

class RecordSerializer {
public:
    /// Longest class name accepted when decoding, in bytes.
    static constexpr uint32_t kMaxClassNameBytes = 256;

    /// The bytes of `record`.
    static std::string toBytes(const ParentClass& record);
    /// Fills `into` from `bytes` when they hold a well-formed record of into's class. Returns
    /// false and says why in `why` otherwise; `into` must then be discarded.
    static bool fromBytes(std::string_view bytes, ParentClass& into, std::string& why);
};

}  // namespace zs
