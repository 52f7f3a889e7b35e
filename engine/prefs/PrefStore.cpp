/*
 * Keeps preferences in a map that the getters and setters work on, and moves the whole map to and
 * from one file through PrefFile. The constructor loads at once; later changes stay in memory
 * until save is called. A missing file gives an empty store, and a damaged or unreadable one does
 * too, with a warning. save fills a temporary file and renames it over the old one, so a failure
 * before the rename leaves the previous file in place.
 */
#include "engine/prefs/PrefStore.h"

#include "engine/core/Log.h"
#include "engine/core/UserDataDir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zs {
namespace {

std::string errnoText() { return std::strerror(errno); }

// Reads a whole file; false with errno set on failure (ENOENT: no file).
bool readAll(const std::filesystem::path& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any data came; just try again.
            if (errno == EINTR) continue;
            // close may overwrite errno, and load decides by it whether the file is missing or
            // unreadable.
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// write may accept only part of the data: if 10 of 16 bytes go out, the loop comes round for the
// other 6. On false, errno tells why.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

// Nothing is converted: a key last written by setFloat gives the default here, just as a missing
// key does. The other getters follow the same rule.
int32_t PrefStore::getInt(std::string_view key, int32_t defaultValue) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return defaultValue;
    const auto* v = std::get_if<int32_t>(&it->second);
    return v ? *v : defaultValue;
}

float PrefStore::getFloat(std::string_view key, float defaultValue) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return defaultValue;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string PrefStore::getString(std::string_view key, std::string_view defaultValue) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::string(defaultValue);
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(defaultValue);
}

// Replaces the old value whatever its type was, so the latest setter decides which getter finds
// the key.
void PrefStore::setInt(std::string_view key, int32_t value) {
    entries_.insert_or_assign(std::string(key), PrefFile::Value(value));
}

void PrefStore::setFloat(std::string_view key, float value) {
    entries_.insert_or_assign(std::string(key), PrefFile::Value(value));
}

void PrefStore::setString(std::string_view key, std::string_view value) {
    entries_.insert_or_assign(std::string(key), PrefFile::Value(std::string(value)));
}

bool PrefStore::hasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

void PrefStore::deleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it != entries_.end()) entries_.erase(it);
}

void PrefStore::deleteAll() { entries_.clear(); }

bool PrefStore::save() {
    const std::string text = PrefFile::encode(entries_);
    // A bare file name has no parent path, so the current folder is used.
    const std::filesystem::path dir = file_.has_parent_path() ? file_.parent_path() : ".";
    std::error_code ec;
    // Folders that already exist are not an error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        logError("Cannot save preferences: folder ", dir.string(), ": ", ec.message());
        return false;
    }
    // Same folder as the file, so the rename below stays on one file system and is atomic.
    std::filesystem::path temp = file_;
    temp += ".tmp";
    // O_TRUNC discards what an interrupted save may have left behind; mode 0600 lets only the
    // owner read and write a newly created file.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        logError("Cannot save preferences: ", temp.string(), ": ", errnoText());
        return false;
    }
    // The data must be on disk before the rename makes it the file, or a power loss could leave
    // the new name pointing at empty blocks.
    if (!writeAll(fd, text) || ::fsync(fd) != 0) {
        // Logged before the clean-up, because close and unlink may change errno.
        logError("Cannot save preferences: ", temp.string(), ": ", errnoText());
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // close can still report a write error, and then the rename is skipped and the old file stays.
    if (::close(fd) != 0 || ::rename(temp.c_str(), file_.c_str()) != 0) {
        logError("Cannot save preferences: ", file_.string(), ": ", errnoText());
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself lives in the folder; flush it so the new name survives a power loss.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place by now, so failing to open the folder does not make the
    // save fail.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void PrefStore::load() {
    std::string text;
    if (!readAll(file_, text)) {
        if (errno == ENOENT) return;  // first run: nothing stored yet
        // Any other read error is treated like damage, so that the unread file is kept aside if
        // possible before a later save writes to its path.
        keepDamaged("cannot be read: " + errnoText());
        return;
    }
    std::string why;
    // On failure decode leaves the map empty and the reason in `why`.
    if (!PrefFile::decode(text, entries_, why)) keepDamaged(why);
}

void PrefStore::keepDamaged(const std::string& reason) {
    entries_.clear();
    const std::string backup = keepDamagedAside(file_.string());
    // An empty name means the file could not be kept; the store starts empty either way.
    if (backup.empty()) {
        logWarning("Preference file ", file_.string(), " is damaged (", reason, "); starting empty (could not keep it aside: ",
                   errnoText(), ")");
        return;
    }
    logWarning("Preference file ", file_.string(), " is damaged (", reason, "); starting empty, old file kept as ",
               backup);
}

// file_ is initialised before the body runs, which load depends on.
PrefStore::PrefStore(std::filesystem::path file) : file_(std::move(file)) { load(); }

}  // namespace zs
