// The Dear ImGui side of UI drawing: one ImGui context with the DejaVu Sans fonts and every
// sprite packed into ImGui's font atlas, so the whole UI draws from one texture through
// ImGui's OpenGL 3 backend. Private to engine/ui/imgui.
#pragma once

#include "engine/ui/UiDrawer.h"

#include <map>
#include <memory>
#include <string>

struct ImGuiContext;
struct ImFont;
struct ImDrawList;

namespace zs {

class ImGuiUiDrawer final : public UiDrawer {
public:
    ImGuiUiDrawer();
    ~ImGuiUiDrawer() override;
    /// False when the GL backend did not start; draw() then does nothing.
    bool ready() const { return ready_; }
    void draw(const UiDrawList& list, int width, int height) override;

private:
    struct SpriteSlot {
        std::weak_ptr<const Sprite> sprite;
        int rectId = -1;
        float u0 = 0.f, v0 = 0.f, u1 = 0.f, v1 = 0.f;
    };
    void buildAtlas();
    bool registerSprites(const UiDrawList& list);
    void drawTriangles(ImDrawList& dl, const UiTriangles& t, float height);
    void drawText(ImDrawList& dl, const UiTextRun& t, float height);

    ImGuiContext* context_ = nullptr;
    ImFont* regular_ = nullptr;
    ImFont* bold_ = nullptr;
    bool ready_ = false;
    std::map<const Sprite*, SpriteSlot> sprites_;
};

}  // namespace zs
