// The account's information panel: a box over every scene with the text of the last message or
// backend error and an OK button that closes it (LoginData::closeNotification). It lives in the
// scene that survives loads and follows the account's panel state.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class LoginData;
class Object;
class Text;

class InformationPanel : public Component {
public:
    static void describe(TypeBuilder<InformationPanel>& t);

    /// Builds the panel's canvas in the kept scene, hidden; returns its component.
    static InformationPanel& build(Engine& engine);

    void onDestroy() override;
    /// Shows or hides the box with the account's current text.
    void refresh(const LoginData& login);
    /// The OK button (also callable by name).
    void closeNotification(int32_t unused);

    Handle<Object> PanelInformation;  ///< the box
    Handle<Text> InfoTxT;             ///< its text

private:
    int subscription_ = 0;
};

}  // namespace zs
