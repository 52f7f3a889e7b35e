/*
 * Binds the surface number as a plain integer under its field name.
 */
#include "weapons/MaterialType.h"

namespace zs {

void MaterialType::describe(TypeBuilder<MaterialType>& t) { t.field("TypeOfMaterial", &MaterialType::TypeOfMaterial); }

}  // namespace zs
