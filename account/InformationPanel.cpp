/*
 * Builds a message box on its own canvas and keeps it in step with the account. The state lives in
 * LoginData: an InfoPanelChanged event leads to refresh, which copies text and visibility into the
 * widgets. The OK button only asks the account to close, and the box disappears when the resulting
 * event comes back.
 */
#include "account/InformationPanel.h"

#include "account/AccountUi.h"
#include "account/LoginData.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace zs {

using namespace accountui;

void InformationPanel::describe(TypeBuilder<InformationPanel>& t) {
    t.invokable("closeNotification", &InformationPanel::closeNotification);
}

InformationPanel& InformationPanel::build(Engine& engine) {
    Scene& scene = engine.scenes().persistentScene();
    // Over the screens of every scene.
    Object& canvasObj = screenCanvas(scene, "LoginData", 100);

    Object& box = panel(scene, &canvasObj.transform(), "PanelInformation", kPanel);
    // Hangs the box from the middle of the top edge, 24 units down.
    place(box, {0.5f, 1.f}, {0.5f, 1.f}, {0.5f, 1.f}, {0.f, -24.f}, {640.f, 210.f});
    Object& stripe = panel(scene, &box.transform(), "Stripe", kAccent, false);
    place(stripe, {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, 0.f}, {0.f, 4.f});
    Object& title = scene.createObject("Title", &box.transform());
    place(title, {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, -10.f}, {-40.f, 34.f});
    label(scene, title.transform(), "Text", "INFORMATION", 22, TextAnchor::MiddleLeft, FontStyle::Bold, kMuted);
    Object& body = scene.createObject("InfoTxT", &box.transform());
    // The text area is 210 - 100 = 110 high and moved up by 6, so it starts 44 units below the
    // top, where the title (10 to 44) ends.
    place(body, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 6.f}, {-40.f, -100.f});
    Text& text = label(scene, body.transform(), "Text", "no message", 22, TextAnchor::MiddleLeft);
    Object& okHolder = scene.createObject("OkHolder", &box.transform());
    place(okHolder, {1.f, 0.f}, {1.f, 0.f}, {1.f, 0.f}, {-20.f, 16.f}, {150.f, 46.f});
    // The component sits on the canvas object, not on the box, so hiding the box does not
    // deactivate the component itself.
    auto& self = canvasObj.addComponent<InformationPanel>();
    // The callbacks hold a handle instead of a pointer, so a click or event after the component is
    // gone finds null and does nothing.
    Handle<InformationPanel> handle = self.handle<InformationPanel>();
    Button& ok = button(scene, okHolder.transform(), "ButtonOK", "OK", kAccent, [handle] {
        if (InformationPanel* p = handle.get()) p->closeNotification(0);
    });
    place(ok.object(), {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});

    self.PanelInformation = box.handle();
    self.InfoTxT = text.handle<Text>();
    box.setActive(false);
    if (LoginData* login = LoginData::instance(engine)) {
        self.subscription_ = login->subscribe([handle, login](LoginData::Event e) {
            if (e != LoginData::Event::InfoPanelChanged) return;
            if (InformationPanel* p = handle.get()) p->refresh(*login);
        });
        // The subscription reports only later changes, so the state already set in the account is
        // shown here.
        self.refresh(*login);
    }
    return self;
}

// Id 0 stands for no subscription. The account is looked up again because the service may be
// absent by now.
void InformationPanel::onDestroy() {
    if (LoginData* login = LoginData::instance(engine()); login && subscription_) login->unsubscribe(subscription_);
    subscription_ = 0;
}

void InformationPanel::refresh(const LoginData& login) {
    if (Text* t = InfoTxT.get()) t->text = login.InfoTxT().empty() ? "no message" : login.InfoTxT();
    if (Object* box = PanelInformation.get()) box->setActive(login.panelShown());
}

// Changes no widget directly; hiding the box here alone would leave the account believing it is
// still shown.
void InformationPanel::closeNotification(int32_t) {
    if (LoginData* login = LoginData::instance(engine())) login->closeNotification();
}

}  // namespace zs
