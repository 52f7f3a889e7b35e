/*
 * Turns the argument list into AppOptions with the help of one table, which also produces the
 * usage text, so an option added there is parsed and documented together. For each argument the
 * parser splits off an inline value, finds the table entry, fetches a value if the entry wants one
 * and lets the entry's function check and store it. The first error ends parsing and is returned
 * as text; options applied before it stay in the result. When an option is repeated, the later
 * value overwrites the earlier one.
 */
#include "engine/app/AppOptions.h"

#include "engine/core/ParseNumber.h"

#include <functional>

namespace zs {
namespace {

// One row of the table. A non-null value text does two jobs: it makes the parser demand a value
// and is the placeholder shown in the usage and in the "needs a value" error. For flags, apply
// receives an empty string that it ignores.
struct OptionEntry {
    const char* name;
    const char* value;  // nullptr for flags
    const char* help;
    // Returns an error text (empty when fine).
    std::function<std::string(AppOptions&, const std::string&)> apply;
};

// Returns an error text, or an empty string with the number in out. The lower bound comes from the
// caller, so despite the name 0 passes when min is 0. The range test runs only after a successful
// parse, because callers pass an uninitialised variable.
std::string positiveInt(const std::string& v, int64_t& out, int64_t min) {
    if (!parseInt64(v, out) || out < min) return "expects a whole number of at least " + std::to_string(min);
    return {};
}

// Built on the first call and shared afterwards. The order of the rows is the order of the --help
// lines.
const std::vector<OptionEntry>& optionTable() {
    static const std::vector<OptionEntry> kOptions = {
        {"--headless", nullptr, "no window or sound device (tests, benchmarks, automated play)",
         [](AppOptions& o, const std::string&) { o.headless = true; return std::string(); }},
        {"--scene", "NAME", "start this scene directly",
         [](AppOptions& o, const std::string& v) { o.scene = v; return std::string(); }},
        {"--sector", "N", "the sector of the started scene",
         [](AppOptions& o, const std::string& v) {
             int64_t n;
             if (auto e = positiveInt(v, n, 0); !e.empty()) return e;
             o.sector = static_cast<int>(n);
             return std::string();
         }},
        {"--room", "NAME", "create or join this room on the room service",
         [](AppOptions& o, const std::string& v) { o.room = v; return std::string(); }},
        {"--seconds", "S", "stop after S seconds",
         [](AppOptions& o, const std::string& v) {
             double d;
             // 0 is accepted and ends the loop before its first frame.
             if (!parseDouble(v, d) || d < 0.0) return std::string("expects a number of seconds >= 0");
             o.seconds = d;
             return std::string();
         }},
        {"--frames", "N", "stop after N frames",
         [](AppOptions& o, const std::string& v) {
             int64_t n;
             if (auto e = positiveInt(v, n, 0); !e.empty()) return e;
             o.frames = n;
             return std::string();
         }},
        {"--fixed-dt", nullptr, "every frame is exactly 1/60 s, run as fast as possible",
         [](AppOptions& o, const std::string&) { o.fixedDt = true; return std::string(); }},
        {"--seed", "N", "seed of the random source (repeatable runs)",
         [](AppOptions& o, const std::string& v) {
             int64_t n;
             // The bound of 0 refuses negative seeds, which the unsigned cast below would
             // otherwise turn into huge numbers.
             if (auto e = positiveInt(v, n, 0); !e.empty()) return e;
             o.seed = static_cast<uint64_t>(n);
             return std::string();
         }},
        {"--data", "DIR", "user data folder (preferences, device identity, embedded backend)",
         [](AppOptions& o, const std::string& v) { o.dataDir = v; return std::string(); }},
        {"--prefs", "FILE", "preference file only",
         [](AppOptions& o, const std::string& v) { o.prefsFile = v; return std::string(); }},
        {"--content", "DIR", "content folder (default: share/zsurvive next to the program)",
         [](AppOptions& o, const std::string& v) { o.contentDir = v; return std::string(); }},
        {"--backend", "URL|embedded", "game backend address, or the embedded one",
         [](AppOptions& o, const std::string& v) { o.backend = v; return std::string(); }},
        {"--rooms", "HOST:PORT", "room service address",
         [](AppOptions& o, const std::string& v) { o.rooms = v; return std::string(); }},
        {"--offline", nullptr, "play offline with a local room",
         [](AppOptions& o, const std::string&) { o.offline = true; return std::string(); }},
        {"--script", "FILE", "timed input (keys, axes, buttons, touches, calls)",
         [](AppOptions& o, const std::string& v) { o.script = v; return std::string(); }},
        {"--log", "FILE", "write the log to FILE instead of stdout",
         [](AppOptions& o, const std::string& v) { o.logFile = v; return std::string(); }},
        {"--touch", nullptr, "touch controls",
         [](AppOptions& o, const std::string&) { o.touch = true; return std::string(); }},
        {"--width", "PIXELS", "window width",
         [](AppOptions& o, const std::string& v) {
             int64_t n;
             // The minimum is 1 here, so a zero-sized window is refused while parsing.
             if (auto e = positiveInt(v, n, 1); !e.empty()) return e;
             o.width = static_cast<int>(n);
             return std::string();
         }},
        {"--height", "PIXELS", "window height",
         [](AppOptions& o, const std::string& v) {
             int64_t n;
             if (auto e = positiveInt(v, n, 1); !e.empty()) return e;
             o.height = static_cast<int>(n);
             return std::string();
         }},
        {"--fullscreen", nullptr, "full screen",
         [](AppOptions& o, const std::string&) { o.fullscreen = true; return std::string(); }},
        {"--screenshot", "FILE", "save the last frame as an image",
         [](AppOptions& o, const std::string& v) { o.screenshot = v; return std::string(); }},
        {"--help", nullptr, "this text",
         [](AppOptions& o, const std::string&) { o.help = true; return std::string(); }},
    };
    return kOptions;
}

}  // namespace

AppOptionsResult parseAppOptions(const std::vector<std::string>& args) {
    AppOptionsResult result;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string inlineValue;
        bool hasInline = false;
        // Splits at the first '=', so "--room=a=b" gives the option --room and the value "a=b". An
        // argument without leading dashes is left whole and ends up as an unknown option.
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInline = true;
        }
        const OptionEntry* entry = nullptr;
        // Exact match only; abbreviations such as "--head" are not recognised.
        for (const OptionEntry& s : optionTable())
            if (arg == s.name) entry = &s;
        if (!entry) {
            result.error = "unknown option " + args[i] + " (see --help)";
            return result;
        }
        std::string value;
        if (entry->value) {
            // An inline value wins, even an empty one: "--scene=" stores an empty name and leaves
            // the next argument alone. Otherwise the next argument is consumed by the ++i, so the
            // loop does not read it again as an option.
            if (hasInline) value = inlineValue;
            else if (i + 1 < args.size()) value = args[++i];
            else {
                result.error = arg + " needs a value (" + entry->value + ")";
                return result;
            }
        } else if (hasInline) {
            result.error = arg + " takes no value";
            return result;
        }
        // The entry supplies just the middle of the sentence: "--frames abc" becomes --frames
        // expects a whole number of at least 0, got "abc".
        if (std::string e = entry->apply(result.options, value); !e.empty()) {
            result.error = arg + " " + e + ", got \"" + value + "\"";
            return result;
        }
    }
    return result;
}

AppOptionsResult parseAppOptions(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Starts at 1 to skip the program name; with argc 0 the list is simply empty.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parseAppOptions(args);
}

std::string appUsage() {
    std::string out = "usage: zsurvive [options]\n";
    for (const OptionEntry& s : optionTable()) {
        std::string left = std::string("  ") + s.name + (s.value ? std::string(" ") + s.value : "");
        // Pads the left column to 28 characters so the help texts line up: "  --seconds S" has 13
        // and gets 15 spaces. A name and placeholder that fill the column get two spaces instead,
        // so they do not run into the help text.
        if (left.size() < 28) left.resize(28, ' ');
        else left += "  ";
        out += left + s.help + "\n";
    }
    return out;
}

}  // namespace zs
