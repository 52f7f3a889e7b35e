// Interned names: message, RPC, field and delayed-call names become small integer ids once, so
// dispatch compares integers and logs still have the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zs {

using NameId = uint32_t;

/// An interned name. Constructing one from text looks the text up (and adds it the first time);
/// keep a `static const Name` for names sent every frame.
class Name {
public:
    Name() = default;
    Name(std::string_view text);
    Name(const char* text) : Name(std::string_view(text)) {}
    Name(const std::string& text) : Name(std::string_view(text)) {}

    /// 0 for the empty name.
    NameId id() const { return id_; }
    /// The text this id was made from (stable for the process's life).
    const std::string& text() const;
    bool empty() const { return id_ == 0; }
    /// The id of `text` if it was ever interned, else 0 (does not add it).
    static NameId lookup(std::string_view text);
    static const std::string& textOf(NameId id);

    friend bool operator==(Name a, Name b) { return a.id_ == b.id_; }

private:
    NameId id_ = 0;
};

}  // namespace zs
