// The device's identity: a random 128-bit id made on the first run and kept in the user's data
// folder, readable by its owner only. Two data folders are two devices. The id is a secret of
// the device (it logs the guest account in): it is never written to the log.
#pragma once

#include <optional>
#include <string>

namespace zs {

class DeviceIdentity {
public:
    /// The file inside the data folder.
    static constexpr const char* kFileName = "device-id";

    /// Reads the identity of `dataDir`, making it (and the folder) on the first run. Blanks and
    /// line ends around the id are ignored. A damaged file is kept aside under a name of its own
    /// ("device-id.damaged-<UTC time>", with "-N" added when taken) with a warning, and a new
    /// identity is made.
    /// Returns nothing only when the folder cannot be written (logged as an error).
    static std::optional<DeviceIdentity> loadOrCreate(const std::string& dataDir);

    /// 32 lowercase hex digits.
    const std::string& id() const { return id_; }
    /// True when this run made the identity.
    bool created() const { return created_; }

private:
    std::string id_;
    bool created_ = false;
};

}  // namespace zs
