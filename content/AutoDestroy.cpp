/*
 * Schedules the object's removal in start(), so seconds must be set before that.
 */
#include "content/AutoDestroy.h"

namespace zs {

void AutoDestroy::describe(TypeBuilder<AutoDestroy>& t) { t.field("seconds", &AutoDestroy::seconds); }

void AutoDestroy::start() { destroy(object(), seconds); }

}  // namespace zs
