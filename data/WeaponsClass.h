// The weapon table: one WPStruct per weapon, indexed by weapon number. A new table is the
// starting table of a fresh installation, in which only the pistol "pistole" is owned and armed.
#pragma once

#include "data/ParentClass.h"
#include "data/WPStruct.h"

#include <cstdint>
#include <vector>

namespace zs {

class WeaponsClass : public ParentClass {
public:
    /// Layout version of a new table.
    static constexpr int32_t kNewVersion = 3;
    /// Most entries a decoded table may hold; longer lists are refused before allocation.
    static constexpr uint32_t kMaxEntries = 64;
    /// Longest weapon name a decoded table may hold, in bytes.
    static constexpr uint32_t kMaxNameBytes = 256;

    /// The new table: version 3 and the ten starting entries.
    WeaponsClass();

    int32_t ver() const override { return version; }
    std::string_view recordClass() const override { return "WeaponsClass"; }
    void writeFields(RecordWriter& out) const override;
    /// Refuses more than kMaxEntries entries, names over kMaxNameBytes and flags other than 0/1.
    /// A table of another length is accepted: readers index wConf by weapon number, so they
    /// must check wConf.size() on tables received from peers.
    bool readFields(RecordReader& in) override;

    /// Layout version; ver() returns it.
    int32_t version = kNewVersion;
    /// One entry per weapon, indexed by weapon number.
    std::vector<WPStruct> wConf;
};

}  // namespace zs
