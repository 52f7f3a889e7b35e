// Registers the network layer's component types by name, so scene files can place them.
#pragma once

namespace zs {

/// NetView ("NetView", field "viewId").
void registerNetTypes();

}  // namespace zs
