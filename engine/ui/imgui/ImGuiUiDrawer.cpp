/*
 * Turns a UiDrawList into ImGui primitives and paints them through ImGui's OpenGL 3 backend,
 * flipping y on the way because the list counts up from the bottom and ImGui counts down from the
 * top. The constructor makes a context of its own, which each draw makes current before touching
 * any ImGui state. A draw first packs sprites it has not met into the font atlas, then replays the
 * commands in list order on the foreground draw list. Fonts, sprite slots and the atlas belong
 * together: a rebuild replaces all three.
 */
#include "engine/ui/imgui/ImGuiUiDrawer.h"

#include "engine/core/Log.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>

namespace zs {

namespace {
constexpr const char* kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Glyphs are rasterised once at this height and scaled to each text's size.
constexpr float kFontPixels = 32.f;

// Packs to 8 bits per channel, clamping each to 0..1 first: 0.5 becomes 128, and 1.7 becomes 255.
ImU32 toImColor(const Color& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

ImFont* loadFont(ImFontAtlas& atlas, const char* path) {
    // ImGui asserts on a missing file, so look first.
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing, so an
    // unreadable path takes the same fallback as a missing file.
    if (!std::filesystem::exists(path, ec)) {
        logWarning("UI font ", path, " not found; using ImGui's built-in font");
        return nullptr;
    }
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 2;
    return atlas.AddFontFromFileTTF(path, kFontPixels, &config, atlas.GetGlyphRangesDefault());
}
}  // namespace

ImGuiUiDrawer::ImGuiUiDrawer() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Null file names keep ImGui from writing its settings and log files to the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    buildAtlas();
    ready_ = ImGui_ImplOpenGL3_Init("#version 330 core");
    if (!ready_) logError("UI: the ImGui OpenGL backend did not start; the UI is not drawn");
    ImGui::SetCurrentContext(previous ? previous : context_);
}

ImGuiUiDrawer::~ImGuiUiDrawer() {
    ImGui::SetCurrentContext(context_);
    if (ready_) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context_);
}

// Clearing the atlas frees its fonts, so regular_ and bold_ are loaded again on each rebuild.
// Sprite rectangles must be reserved before Build, which places them; their pixels and coordinates
// can be filled in only afterwards.
void ImGuiUiDrawer::buildAtlas() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    regular_ = loadFont(atlas, kFontRegular);
    bold_ = loadFont(atlas, kFontBold);
    if (!regular_) regular_ = atlas.AddFontDefault();
    if (!bold_) bold_ = regular_;
    // Sprites nobody owns any more lose their slot here, so their atlas space is reclaimed at the
    // next rebuild, not when they die.
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        if (auto sprite = it->second.sprite.lock()) {
            it->second.rectId = atlas.AddCustomRectRegular(sprite->width(), sprite->height());
            ++it;
        } else {
            it = sprites_.erase(it);
        }
    }
    atlas.Build();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
    for (auto& [key, slot] : sprites_) {
        auto sprite = slot.sprite.lock();
        const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(slot.rectId);
        if (!sprite || !rect || !rect->IsPacked()) continue;
        const auto& src = sprite->pixels();
        for (int y = 0; y < sprite->height(); ++y) {
            // Copies one row of 4-byte pixels into the atlas's own buffer. In an atlas 512 wide,
            // row 3 of a sprite placed at (10, 20) starts at byte (23 * 512 + 10) * 4 = 47144.
            std::copy_n(src.data() + size_t(y) * size_t(sprite->width()) * 4, size_t(sprite->width()) * 4,
                        pixels + (size_t(rect->Y + y) * size_t(w) + rect->X) * 4);
        }
        ImVec2 uvMin, uvMax;
        atlas.CalcCustomRectUV(rect, &uvMin, &uvMax);
        slot.u0 = uvMin.x;
        slot.v0 = uvMin.y;
        slot.u1 = uvMax.x;
        slot.v1 = uvMax.y;
    }
}

// Returns true when the atlas must be rebuilt. The map is keyed by address, so the weak pointer is
// compared too: a freed sprite's address can be reused by a different one.
bool ImGuiUiDrawer::registerSprites(const UiDrawList& list) {
    bool added = false;
    for (const UiDrawCommand& c : list.commands) {
        const auto* t = std::get_if<UiTriangles>(&c.item);
        if (!t || !t->sprite) continue;
        auto it = sprites_.find(t->sprite.get());
        // A new sprite, or a new one at the address of one that is gone.
        if (it == sprites_.end() || it->second.sprite.lock() != t->sprite) {
            sprites_[t->sprite.get()] = SpriteSlot{t->sprite};
            added = true;
        }
    }
    return added;
}

void ImGuiUiDrawer::drawTriangles(ImDrawList& dl, const UiTriangles& t, float height) {
    // Drops an incomplete last triangle: 7 points give n = 6.
    const int n = int(t.points.size() / 3) * 3;
    if (n == 0) return;
    ImU32 color = toImColor(t.color);
    const SpriteSlot* slot = nullptr;
    if (t.sprite && t.uvs.size() >= size_t(n)) {
        auto it = sprites_.find(t.sprite.get());
        if (it != sprites_.end() && it->second.rectId >= 0) slot = &it->second;
    }
    ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    dl.PrimReserve(n, n);
    // Read after PrimReserve, which may restart vertex numbering, and before PrimWriteVtx, which
    // advances it.
    auto base = ImDrawIdx(dl._VtxCurrentIdx);
    for (int i = 0; i < n; ++i) dl.PrimWriteIdx(ImDrawIdx(base + i));
    for (int i = 0; i < n; ++i) {
        ImVec2 uv = white;
        if (slot) {
            // Sprite v grows upward, the atlas downward.
            uv = ImVec2(slot->u0 + (slot->u1 - slot->u0) * t.uvs[size_t(i)].x,
                        slot->v0 + (slot->v1 - slot->v0) * (1.f - t.uvs[size_t(i)].y));
        }
        dl.PrimWriteVtx(ImVec2(t.points[size_t(i)].x, height - t.points[size_t(i)].y), uv, color);
    }
}

void ImGuiUiDrawer::drawText(ImDrawList& dl, const UiTextRun& t, float height) {
    if (t.text.empty() || t.size <= 0.f) return;
    ImFont* font = t.bold ? bold_ : regular_;
    float scale = t.size / font->FontSize;
    // Break into lines first, so each line can be aligned on its own.
    std::vector<std::pair<const char*, const char*>> lines;
    const char* s = t.text.data();
    const char* end = s + t.text.size();
    // The test includes end so that text finishing in a newline still yields its empty last line:
    // "a\n" makes two lines.
    while (s <= end) {
        const char* nl = std::find(s, end, '\n');
        const char* p = s;
        while (true) {
            const char* cut = nl;
            if (t.wrap && t.rect.width > 0.f) {
                cut = font->CalcWordWrapPositionA(scale, p, nl, t.rect.width);
                // Taking at least one byte guarantees progress; with cut left at p the inner loop
                // would never end.
                if (cut == p && p < nl) ++cut;  // a word wider than the box: break inside it
            }
            lines.emplace_back(p, cut);
            p = cut;
            while (p < nl && *p == ' ') ++p;
            if (p >= nl) break;
        }
        if (nl == end) break;
        s = nl + 1;
    }
    float lineHeight = t.size;
    float total = lineHeight * float(lines.size());
    float ax = textAnchorX(t.alignment), ay = textAnchorY(t.alignment);
    // Spare height is shared out by ay, where 1 means the top of the box. In a 600-pixel frame, a
    // box at y 100, 50 high, with one 20-pixel line and ay 0.5 gives 450 + 30 * 0.5 = 465. Text
    // taller than the box makes the spare negative and spills out.
    float top = height - (t.rect.y + t.rect.height) + (t.rect.height - total) * (1.f - ay);
    ImU32 color = toImColor(t.color);
    for (size_t i = 0; i < lines.size(); ++i) {
        auto [a, b] = lines[i];
        float w = font->CalcTextSizeA(t.size, FLT_MAX, 0.f, a, b).x;
        ImVec2 pos(t.rect.x + (t.rect.width - w) * ax, top + lineHeight * float(i));
        dl.AddText(font, t.size, pos, color, a, b);
    }
}

void ImGuiUiDrawer::draw(const UiDrawList& list, int width, int height) {
    if (!ready_ || width <= 0 || height <= 0) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    // Has to happen before NewFrame, since ImGui locks the atlas until Render. The GPU texture is
    // replaced as well, or the new coordinates would sample the old image.
    if (registerSprites(list)) {
        buildAtlas();
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(width), float(height));
    io.DisplayFramebufferScale = ImVec2(1.f, 1.f);
    // ImGui requires a positive time step; a constant will do because nothing drawn here depends
    // on time.
    io.DeltaTime = 1.f / 60.f;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList& dl = *ImGui::GetForegroundDrawList();
    const float h = float(height);
    for (const UiDrawCommand& c : list.commands) {
        if (c.clipped) {
            // The top edge comes from the clip's upper side: in a 600-pixel frame, y 100 with
            // height 50 becomes 450 to 500. Passing true intersects it with the clip already in
            // force.
            dl.PushClipRect(ImVec2(c.clip.x, h - (c.clip.y + c.clip.height)), ImVec2(c.clip.x + c.clip.width, h - c.clip.y), true);
        }
        if (const auto* t = std::get_if<UiTriangles>(&c.item)) drawTriangles(dl, *t, h);
        else drawText(dl, std::get<UiTextRun>(c.item), h);
        if (c.clipped) dl.PopClipRect();
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Hands back the context that was current before, so other ImGui users in the process are
    // undisturbed.
    ImGui::SetCurrentContext(previous && previous != context_ ? previous : context_);
}

std::unique_ptr<UiDrawer> createImGuiUiDrawer() {
    auto drawer = std::make_unique<ImGuiUiDrawer>();
    // The rejected drawer is destroyed on return, and its destructor skips the backend shutdown
    // because ready_ is false.
    if (!drawer->ready()) return nullptr;
    return drawer;
}

}  // namespace zs
