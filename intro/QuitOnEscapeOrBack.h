// Ends the program when Escape (a phone's back button) is pressed.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class QuitOnEscapeOrBack : public Component {
public:
    static void describe(TypeBuilder<QuitOnEscapeOrBack>&) {}
    void update() override;
};

}  // namespace zs
