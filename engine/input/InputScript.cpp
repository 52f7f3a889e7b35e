/*
 * Turns script text into a list of timed events; applying them is left to the caller. parse() cuts
 * the text into lines, tokenize() splits a line into words, the first word becomes a time or a
 * frame, and parseEvent() fills in the rest. An event is appended only after all of these steps
 * have succeeded; a failure is logged with its line number and costs just that line. read() does
 * the same for a file.
 */
#include "engine/input/InputScript.h"

#include "engine/core/Log.h"
#include "engine/core/ParseNumber.h"

#include <fstream>
#include <sstream>

namespace zs {
namespace {

struct Token {
    std::string text;
    // Only argument() looks at this: a 2 in quotes stays a string, a bare 2 becomes an int.
    bool quoted = false;
};

// Splits on blanks; "double quotes" keep spaces; '#' outside quotes ends the line.
bool tokenize(std::string_view line, std::vector<Token>& out) {
    size_t i = 0;
    while (i < line.size()) {
        char ch = line[i];
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++i;
        } else if (ch == '#') {
            break;
        } else if (ch == '"') {
            // Everything up to the closing quote is one token, so blanks and '#' inside are kept,
            // and a pair of quotes with nothing between gives an empty token.
            size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            out.push_back({std::string(line.substr(i + 1, end - i - 1)), true});
            i = end + 1;
        } else {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '#')
                ++end;
            out.push_back({std::string(line.substr(i, end - i)), false});
            i = end;
        }
    }
    return true;
}

// Puts an unquoted name back together with single spaces, so left and shift become "left shift"
// however many blanks stood between them.
std::string join(const std::vector<Token>& t, size_t first, size_t last) {
    std::string out;
    for (size_t i = first; i < last; ++i) out += (i > first ? " " : "") + t[i].text;
    return out;
}

Value argument(const Token& t) {
    if (t.quoted) return Value(t.text);
    int64_t i;
    double d;
    // Integers are tried first so that 2 stays an int rather than a float. One beyond 32 bits,
    // such as 3000000000, falls through to float.
    if (parseInt64(t.text, i) && i >= INT32_MIN && i <= INT32_MAX) return Value(static_cast<int32_t>(i));
    if (parseDouble(t.text, d)) return Value(static_cast<float>(d));
    if (t.text == "true") return Value(true);
    if (t.text == "false") return Value(false);
    return Value(t.text);
}

// Fills `e` from the tokens after the time; returns an error text or nullptr.
const char* parseEvent(const std::vector<Token>& t, InputScriptEvent& e) {
    using K = InputScriptEvent::Kind;
    // t[0] is the time, and the caller has made sure that t[1] exists. Each branch tests n before
    // it indexes further. On an error e may be half filled, and the caller drops it.
    const std::string& cmd = t[1].text;
    const size_t n = t.size();
    double d;
    int64_t i;
    if (cmd == "key") {
        if (n < 4 || (t[2].text != "down" && t[2].text != "up")) return "expected: key down|up NAME";
        e.kind = K::Key;
        e.down = t[2].text == "down";
        e.name = join(t, 3, n);
    } else if (cmd == "axis") {
        if (n < 4) return "expected: axis NAME VALUE";
        // The value comes last, so the words before it are the name: "1.0 axis Mouse X 2" has n =
        // 5 and joins tokens 2 and 3.
        e.name = join(t, 2, n - 1);
        if (t[n - 1].text == "none") e.kind = K::AxisClear;
        else if (parseDouble(t[n - 1].text, d)) {
            e.kind = K::Axis;
            e.value = static_cast<float>(d);
        } else return "axis value must be a number or none";
    } else if (cmd == "button") {
        if (n < 4 || (t[n - 1].text != "down" && t[n - 1].text != "up")) return "expected: button NAME down|up";
        e.kind = K::Button;
        e.down = t[n - 1].text == "down";
        e.name = join(t, 2, n - 1);
    } else if (cmd == "mouse") {
        if (n == 4 && (t[2].text == "down" || t[2].text == "up") && parseInt64(t[3].text, i) && i >= 0 && i <= 2) {
            e.kind = K::MouseButton;
            e.down = t[2].text == "down";
            e.id = static_cast<int>(i);
        } else if (n == 5 && t[2].text == "move") {
            double x, y;
            if (!parseDouble(t[3].text, x) || !parseDouble(t[4].text, y)) return "mouse move needs X Y";
            e.kind = K::MouseMove;
            e.position = Vec2(static_cast<float>(x), static_cast<float>(y));
        } else return "expected: mouse down|up 0..2, or mouse move X Y";
    } else if (cmd == "wheel") {
        if (n != 3 || !parseDouble(t[2].text, d)) return "expected: wheel NOTCHES";
        e.kind = K::Wheel;
        e.value = static_cast<float>(d);
    } else if (cmd == "touch") {
        double x, y;
        if (n != 6 || !parseInt64(t[2].text, i) || !parseTouchPhase(t[3].text.c_str(), e.phase) ||
            !parseDouble(t[4].text, x) || !parseDouble(t[5].text, y))
            return "expected: touch ID began|moved|stationary|ended|canceled X Y";
        e.kind = K::Touch;
        e.id = static_cast<int>(i);
        e.position = Vec2(static_cast<float>(x), static_cast<float>(y));
    } else if (cmd == "call") {
        // A call does not join words, so an object name with spaces has to be quoted.
        if (n < 4 || n > 5) return "expected: call OBJECT OPERATION [ARG]";
        e.kind = K::Call;
        e.name = t[2].text;
        e.operation = t[3].text;
        if (n == 5) e.argument = argument(t[4]);
    } else if (cmd == "quit") {
        if (n != 2) return "quit takes nothing";
        e.kind = K::Quit;
    } else {
        return "unknown event (key, axis, button, mouse, wheel, touch, call, quit)";
    }
    return nullptr;
}

}  // namespace

InputScript InputScript::parse(std::string_view text, const std::string& origin) {
    InputScript script;
    int lineNo = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        // Without a newline nl is npos and substr takes the rest, so the last line needs no line
        // end.
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNo;
        std::vector<Token> tokens;
        if (!tokenize(line, tokens)) {
            logWarning(origin, ":", lineNo, ": unclosed quote; line skipped");
            continue;
        }
        // Blank and comment lines pass without a warning but have already been counted, which
        // keeps the reported line numbers right.
        if (tokens.empty()) continue;
        InputScriptEvent e;
        e.line = lineNo;
        const std::string& when = tokens[0].text;
        int64_t frame;
        double seconds;
        // "f120" sets frame 120 and leaves time at 0; in the other case frame keeps its -1, the
        // mark that time counts.
        if (when.size() > 1 && when[0] == 'f' && parseInt64(when.substr(1), frame) && frame >= 0) {
            e.frame = frame;
        } else if (parseDouble(when, seconds) && seconds >= 0.0) {
            e.time = seconds;
        } else {
            logWarning(origin, ":", lineNo, ": a line starts with seconds or fN (a frame); line skipped");
            continue;
        }
        if (tokens.size() < 2) {
            logWarning(origin, ":", lineNo, ": no event after the time; line skipped");
            continue;
        }
        if (const char* error = parseEvent(tokens, e)) {
            logWarning(origin, ":", lineNo, ": ", error, "; line skipped");
            continue;
        }
        // File order is kept; events are not sorted by time.
        script.events_.push_back(std::move(e));
    }
    return script;
}

bool InputScript::read(const std::string& path, InputScript& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logError("Cannot read input script ", path);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Replaces all earlier content of out, which stays untouched when the file cannot be opened.
    out = parse(text.str(), path);
    return true;
}

}  // namespace zs
