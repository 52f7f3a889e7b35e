// Plain-text logging: one line per event, to stdout or a file, with a capture hook for tests.
#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

enum class LogLevel { Info, Warning, Error };

/// Receives every line after it is formatted; tests install one to read what the system said.
using LogSink = std::function<void(LogLevel, std::string_view line)>;

/// The process-wide log. Lines are written whole (thread-safe); warnings start with "Warning: "
/// and errors with "Error: ", info lines carry the message alone.
class Log {
public:
    /// Writes to stdout (the default) or, once a path is set, to that file (appending).
    /// Returns false and keeps the current target when the file cannot be opened.
    static bool setFile(const std::string& path);
    /// Back to stdout.
    static void setStdout();
    /// Adds a capture hook; returns its id for removeSink. Hooks run under the log's lock:
    /// they must not log.
    static int addSink(LogSink sink);
    static void removeSink(int id);
    /// Silences the stdout/file target (the hooks still see every line).
    static void setQuiet(bool quiet);

    static void write(LogLevel level, std::string_view message);
    static void info(std::string_view message) { write(LogLevel::Info, message); }
    static void warning(std::string_view message) { write(LogLevel::Warning, message); }
    static void error(std::string_view message) { write(LogLevel::Error, message); }
};

namespace detail {
template <typename... Args>
std::string concat(Args&&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}
}  // namespace detail

/// logInfo("Cam type: ", type) — pieces are joined with operator<<.
template <typename... Args>
void logInfo(Args&&... args) { Log::info(detail::concat(std::forward<Args>(args)...)); }
template <typename... Args>
void logWarning(Args&&... args) { Log::warning(detail::concat(std::forward<Args>(args)...)); }
template <typename... Args>
void logError(Args&&... args) { Log::error(detail::concat(std::forward<Args>(args)...)); }

/// Collects lines while alive; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// Every line captured so far, in order, as written (with any "Warning: " prefix).
    std::vector<std::string> lines() const;
    /// True when some captured line contains `text`.
    bool contains(std::string_view text) const;
    /// How many captured lines contain `text`.
    int count(std::string_view text) const;
    void clear();

private:
    struct State;
    std::shared_ptr<State> state_;
    int id_ = 0;
};

}  // namespace zs
