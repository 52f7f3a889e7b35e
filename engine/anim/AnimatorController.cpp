/*
 * Hashes names to the integers used for lookup, so isName compares a stored hash instead of
 * strings.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/anim/StateBehaviour.h"
#include "engine/core/Hash.h"

namespace zs {

int32_t animatorHash(std::string_view name) { return static_cast<int32_t>(fnv1a32(name)); }

bool AnimatorStateInfo::isName(std::string_view name) const { return animatorHash(name) == nameHash; }

}  // namespace zs
