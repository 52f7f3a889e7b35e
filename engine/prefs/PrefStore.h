// The device's preference store: a persistent map from a text key to an integer, a float or a
// string, kept as one file in the user's data folder. One store per Engine, reached as an engine
// service; not thread-safe: use it from the main thread only.
#pragma once

#include "engine/prefs/PrefFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zs {

class PrefStore {
public:
    /// Name of the store's file inside the user's data folder (when no --prefs file is given).
    static constexpr std::string_view kFileName = "prefs";

    /// Opens the store kept in `file` and reads it. A missing file gives an empty store. A file
    /// that cannot be read or parsed is renamed to `file` + ".damaged-<UTC time>" (kept, never
    /// deleted), a warning is logged and the store starts empty.
    explicit PrefStore(std::filesystem::path file);
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    /// The value under `key`, or `defaultValue` when the key is missing or was written with
    /// another type.
    int32_t getInt(std::string_view key, int32_t defaultValue = 0) const;
    /// As getInt, for floats.
    float getFloat(std::string_view key, float defaultValue = 0.f) const;
    /// As getInt, for strings.
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;

    /// Replaces the value (and the type) under `key` in memory; save() writes it to disk.
    void setInt(std::string_view key, int32_t value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    /// True when `key` holds a value of any type.
    bool hasKey(std::string_view key) const;
    /// Removes `key` (nothing happens when it is missing).
    void deleteKey(std::string_view key);
    /// Removes every key; save() makes it permanent.
    void deleteAll();

    /// Writes every key to the file, atomically: a temporary file in the same folder is
    /// written and flushed to disk, renamed over the old file, then the folder is flushed. A
    /// crash at any moment leaves either the old or the new content. Creates the folder when
    /// missing. Returns false, logs an error and keeps the old file when anything fails.
    bool save();

    /// The file this store reads and writes.
    const std::filesystem::path& file() const { return file_; }
    /// Every key with its value; for diagnostics and tools.
    const PrefFile::Entries& entries() const { return entries_; }

private:
    void load();
    void keepDamaged(const std::string& reason);

    std::filesystem::path file_;
    PrefFile::Entries entries_;
};

}  // namespace zs
