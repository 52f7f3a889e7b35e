/*
 * Keeps template builders in a hash map under unique names; adding a name again replaces its
 * builder.
 */
#include "engine/scene/Templates.h"

#include <algorithm>

namespace zs {

void Templates::add(std::string name, Builder builder) {
    builders_.insert_or_assign(std::move(name), std::move(builder));
}

bool Templates::has(std::string_view name) const { return builders_.find(name) != builders_.end(); }

const Templates::Builder* Templates::find(std::string_view name) const {
    auto it = builders_.find(name);
    return it == builders_.end() ? nullptr : &it->second;
}

std::vector<std::string> Templates::names() const {
    std::vector<std::string> out;
    for (auto& [name, b] : builders_) out.push_back(name);
    // The map has no fixed order, so sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace zs
