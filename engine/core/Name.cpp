/*
 * Keeps one process-wide table under a mutex: a hash map leads from text to id, and the id is the
 * text's index in a deque. Ids follow the order of first use, so they hold only within one run.
 */
#include "engine/core/Name.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace zs {
namespace {

struct NameTable {
    std::mutex mutex;
    std::deque<std::string> texts{std::string()};  // id 0 is the empty name; deque keeps refs
    std::unordered_map<std::string_view, NameId> ids;
};

NameTable& names() {
    static NameTable* t = new NameTable();  // lives as long as any Name may be printed
    return *t;
}

}  // namespace

Name::Name(std::string_view text) {
    if (text.empty()) return;
    NameTable& t = names();
    std::lock_guard lock(t.mutex);
    if (auto it = t.ids.find(text); it != t.ids.end()) {
        id_ = it->second;
        return;
    }
    id_ = static_cast<NameId>(t.texts.size());
    t.texts.emplace_back(text);
    // The key views the stored string, not the caller's text, so the text must enter the deque
    // first. The first new name gets id 1 and sits at texts[1].
    t.ids.emplace(t.texts.back(), id_);
}

const std::string& Name::text() const { return textOf(id_); }

NameId Name::lookup(std::string_view text) {
    NameTable& t = names();
    std::lock_guard lock(t.mutex);
    auto it = t.ids.find(text);
    return it == t.ids.end() ? 0 : it->second;
}

const std::string& Name::textOf(NameId id) {
    NameTable& t = names();
    std::lock_guard lock(t.mutex);
    return id < t.texts.size() ? t.texts[id] : t.texts[0];
}

}  // namespace zs
