/*
 * Formats each message into one line, passes it to the sinks in the order they were added, then
 * writes it to the chosen target unless quiet. A single mutex is held for the whole delivery, so
 * lines from different threads do not mix. LogCapture builds on this as a sink that stores lines
 * under a mutex of its own.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace zs {
namespace {

struct LogState {
    std::mutex mutex;
    FILE* file = nullptr;  // null: stdout
    bool quiet = false;
    int nextId = 1;
    std::map<int, LogSink> sinks;
};

LogState& state() {
    static LogState* s = new LogState();  // outlives static destructors that still log
    return *s;
}

}  // namespace

bool Log::setFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        // Goes to the target still in use. write takes the log's mutex itself, so this must come
        // before the lock below.
        write(LogLevel::Error, "Cannot open log file " + path);
        return false;
    }
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = f;
    return true;
}

void Log::setStdout() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

int Log::addSink(LogSink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::removeSink(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

void Log::setQuiet(bool quiet) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.quiet = quiet;
}

void Log::write(LogLevel level, std::string_view message) {
    std::string line;
    line.reserve(message.size() + 10);
    if (level == LogLevel::Warning) line += "Warning: ";
    if (level == LogLevel::Error) line += "Error: ";
    line += message;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // The mutex is held and not recursive, so a sink must not add or remove sinks either.
    for (auto& [id, sink] : s.sinks) sink(level, line);
    if (s.quiet) return;
    FILE* out = s.file ? s.file : stdout;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
    // The sink shares ownership of the state instead of pointing at this object, so the lines
    // exist as long as the sink does.
    auto st = state_;
    id_ = Log::addSink([st](LogLevel, std::string_view line) {
        std::lock_guard lock(st->mutex);
        st->lines.emplace_back(line);
    });
}

// Waits for a write in progress, after which no further line arrives.
LogCapture::~LogCapture() { Log::removeSink(id_); }

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

// A line with several matches counts once.
int LogCapture::count(std::string_view text) const {
    std::lock_guard lock(state_->mutex);
    int n = 0;
    for (auto& l : state_->lines)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard lock(state_->mutex);
    state_->lines.clear();
}

}  // namespace zs
