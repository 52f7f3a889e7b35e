// Makes its toggles exclusive: turning one on turns the others off; unless allowSwitchOff, the
// one that is on cannot be clicked off (radio buttons such as a resolution choice).
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <vector>

namespace zs {

class Toggle;

class ToggleGroup : public Component {
public:
    static void describe(TypeBuilder<ToggleGroup>& t);

    bool allowSwitchOff = false;

    /// Members that are on (at most one).
    std::vector<Toggle*> activeToggles() const;
    bool anyTogglesOn() const { return !activeToggles().empty(); }
    void setAllTogglesOff();

private:
    friend class Toggle;
    void registerToggle(Toggle& t);
    void unregisterToggle(Toggle& t);
    void notifyOn(Toggle& t);
    std::vector<Handle<Toggle>> toggles_;
};

}  // namespace zs
