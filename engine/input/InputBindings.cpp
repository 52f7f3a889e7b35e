/*
 * Builds and edits the table of named bindings that axis and button queries look up. defaults()
 * fills a fresh table through set(); loadFile() reads a file whole and hands it to parse(), which
 * layers its lines over whatever the table already holds. A line is cut into ever smaller views of
 * the same text, down to single sources, and reaches set() only once all of it has been read, so a
 * bad line leaves the earlier binding in place.
 */
#include "engine/input/InputBindings.h"

#include "engine/core/Log.h"
#include "engine/core/ParseNumber.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zs {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The parts are views into s and must not outlive its text. Trimming also drops the carriage
// return of a CRLF line ending.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out = splitText(s, sep);
    for (std::string_view& part : out) part = trim(part);
    return out;
}

InputSource key(const char* k) { return {InputSource::Kind::Key, k, 0, 1.f}; }
InputSource mouse(int b) { return {InputSource::Kind::MouseButton, {}, b, 1.f}; }

// "left shift", "mouse 1", "mouse x * 0.1", "wheel".
bool parseSource(std::string_view text, InputSource& out) {
    float scale = 1.f;
    // A scale works on keys too: "w * 0.5" yields 0.5 while w is held. strtof needs a terminated
    // string, hence the copy, and *end shows leftovers, so "0.1x" is refused.
    if (size_t star = text.find('*'); star != std::string_view::npos) {
        std::string number(trim(text.substr(star + 1)));
        char* end = nullptr;
        scale = std::strtof(number.c_str(), &end);
        // NaN or infinite scales would make the axis, and what it steers, non-finite.
        if (number.empty() || *end != '\0' || !std::isfinite(scale)) return false;
        text = trim(text.substr(0, star));
    }
    if (text.empty()) return false;
    out = {};
    out.scale = scale;
    if (text == "mouse x") out.kind = InputSource::Kind::MouseX;
    else if (text == "mouse y") out.kind = InputSource::Kind::MouseY;
    else if (text == "wheel") out.kind = InputSource::Kind::Wheel;
    else if (text.size() == 7 && text.substr(0, 6) == "mouse " && text[6] >= '0' && text[6] <= '2') {
        out.kind = InputSource::Kind::MouseButton;
        out.button = text[6] - '0';
    } else {
        // Any other text is taken as a key name, with no check that such a key exists.
        out.kind = InputSource::Kind::Key;
        out.key = std::string(text);
    }
    return true;
}

}  // namespace

InputBindings InputBindings::defaults() {
    // The desktop layout, written once: movement on WASD and the arrows, the mouse to look and
    // shoot, the rest on keys next to the left hand.
    InputBindings b;
    b.set({"Horizontal", true, {key("d"), key("right")}, {key("a"), key("left")}});
    b.set({"Vertical", true, {key("w"), key("up")}, {key("s"), key("down")}});
    // With a scale of 0.1, a motion of 25 pixels in a frame reads as 2.5.
    b.set({"Mouse X", true, {{InputSource::Kind::MouseX, {}, 0, 0.1f}}, {}});
    b.set({"Mouse Y", true, {{InputSource::Kind::MouseY, {}, 0, 0.1f}}, {}});
    b.set({"Mouse ScrollWheel", true, {{InputSource::Kind::Wheel, {}, 0, 0.1f}}, {}});
    b.set({"Aim", true, {mouse(1)}, {}});
    b.set({"Fire1", false, {mouse(0), key("left ctrl")}, {}});
    b.set({"Fire3", false, {key("g")}, {}});
    b.set({"Melee", false, {key("f"), key("v")}, {}});
    b.set({"Sprint", false, {key("left shift")}, {}});
    b.set({"Walk", false, {key("left alt"), key("caps lock")}, {}});
    b.set({"Weapon", false, {key("q")}, {}});
    b.set({"Perks", false, {key("e")}, {}});
    b.set({"Cancel", false, {key("escape")}, {}});
    return b;
}

// The pointer goes into the vector, so it must not be kept across a later set(), which may
// reallocate.
const InputBinding* InputBindings::find(std::string_view name) const {
    for (const InputBinding& b : bindings_)
        if (b.name == name) return &b;
    return nullptr;
}

// Replaces the whole binding, sources included, rather than merging. Names stay unique this way,
// which lets find() stop at the first match.
void InputBindings::set(InputBinding binding) {
    for (InputBinding& b : bindings_)
        if (b.name == binding.name) {
            b = std::move(binding);
            return;
        }
    bindings_.push_back(std::move(binding));
}

bool InputBindings::loadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        logWarning("Cannot read input bindings ", path, "; keeping the defaults");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The temporary string lives until parse() returns, long enough for the views taken from it.
    // The count is dropped, so true means that the file was opened, not that a line was applied.
    parse(text.str(), path);
    return true;
}

int InputBindings::parse(std::string_view text, const std::string& origin) {
    int applied = 0;
    int lineNo = 0;
    for (std::string_view line : split(text, '\n')) {
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = trim(line.substr(0, hash));
        if (line.empty()) continue;
        auto bad = [&](const char* why) { logWarning(origin, ":", lineNo, ": ", why, "; line skipped"); };
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            bad("expected 'button NAME = ...' or 'axis NAME = ...'");
            continue;
        }
        std::string_view head = trim(line.substr(0, eq));
        std::string_view body = trim(line.substr(eq + 1));
        InputBinding binding;
        if (head.substr(0, 7) == "button ") binding.isAxis = false;
        else if (head.substr(0, 5) == "axis ") binding.isAxis = true;
        else {
            bad("a binding starts with 'button' or 'axis'");
            continue;
        }
        // The offsets are the prefix lengths: "axis " has 5 characters and "button " 7, so "axis
        // Mouse X" gives "Mouse X".
        binding.name = std::string(trim(head.substr(binding.isAxis ? 5 : 7)));
        auto halves = split(body, '|');
        // A button has no negative side, so '|' is accepted for axes only, and only once.
        if (binding.name.empty() || halves.size() > 2 || (!binding.isAxis && halves.size() > 1)) {
            bad("malformed binding");
            continue;
        }
        bool ok = true;
        for (size_t h = 0; h < halves.size() && ok; ++h) {
            if (halves[h].empty()) continue;
            for (std::string_view s : split(halves[h], ',')) {
                InputSource src;
                if (!parseSource(s, src)) {
                    ok = false;
                    break;
                }
                (h == 0 ? binding.positive : binding.negative).push_back(src);
            }
        }
        // One unreadable source drops the whole line, and at least one positive source is
        // required.
        if (!ok || binding.positive.empty()) {
            bad("unreadable source");
            continue;
        }
        set(std::move(binding));
        ++applied;
    }
    return applied;
}

}  // namespace zs
