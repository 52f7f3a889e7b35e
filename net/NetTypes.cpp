/*
 * Makes NetView available by name through the type registry.
 */
#include "net/NetTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "net/NetView.h"

namespace zs {

void registerNetTypes() { TypeRegistry::registerType<NetView>("NetView"); }

}  // namespace zs
