#include "engine/services/DeviceIdentity.h"

#include "engine/core/Log.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zs {
namespace {

constexpr std::size_t kIdBytes = 16;

// Editors and copies between systems add line ends (CRLF) and blanks around the id; they are
// not part of it.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool validId(const std::string& text) {
    return text.size() == kIdBytes * 2 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<std::string> randomId() {
    unsigned char bytes[kIdBytes];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(n);
    }
    static const char* digits = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += digits[b >> 4];
        id += digits[b & 15];
    }
    return id;
}

// Written to a temporary file made owner-only from the start, synced, then renamed over: a
// crash leaves either no identity or a whole one.
bool writeId(const std::filesystem::path& file, const std::string& id) {
    std::string temporary = file.string() + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string line = id + "\n";
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    ::fchmod(fd, 0600);
    ::close(fd);
    if (!ok || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// Every damaged copy gets its own name, so a later damage never overwrites an earlier copy
// (which may still hold the id a player needs back).
std::filesystem::path asideName(const std::filesystem::path& file) {
    const std::string base = file.string() + ".damaged-" + utcStamp();
    std::string name = base;
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(name, ec); ++n) name = base + "-" + std::to_string(n);
    return name;
}

}  // namespace

std::optional<DeviceIdentity> DeviceIdentity::loadOrCreate(const std::string& dataDir) {
    std::filesystem::path folder = dataDir.empty() ? std::filesystem::path(".") : std::filesystem::path(dataDir);
    std::filesystem::path file = folder / kFileName;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    DeviceIdentity identity;
    if (std::filesystem::exists(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        char buffer[256];
        in.read(buffer, sizeof buffer);
        std::string text = trimmed(std::string(buffer, static_cast<std::size_t>(in.gcount())));
        if (validId(text)) {
            // Tighten a file that someone opened up; the id itself is fine.
            struct stat info {};
            if (::stat(file.c_str(), &info) == 0 && (info.st_mode & 0077) != 0) ::chmod(file.c_str(), 0600);
            identity.id_ = text;
            return identity;
        }
        std::filesystem::path aside = asideName(file);
        std::filesystem::rename(file, aside, ec);
        if (ec)
            logWarning("The device identity file ", file.string(), " is damaged and cannot be kept aside (",
                       ec.message(), "); a new identity is made");
        else
            logWarning("The device identity file ", file.string(), " is damaged; kept as ", aside.string(),
                       " and a new identity is made");
    }
    auto id = randomId();
    if (!id || !writeId(file, *id)) {
        logError("Cannot write the device identity to ", file.string(), ": ", std::strerror(errno));
        return std::nullopt;
    }
    identity.id_ = *id;
    identity.created_ = true;
    logInfo("Device identity created in ", folder.string());
    return identity;
}

}  // namespace zs
