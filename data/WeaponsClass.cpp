/*
 * Writes and reads the weapon table as a version, an entry count and five fields per entry. No
 * field is labelled, so writeFields and readFields must keep the same order. The constructor
 * supplies the starting table.
 */
#include "data/WeaponsClass.h"

#include "data/RecordReader.h"
#include "data/RecordWriter.h"

namespace zs {

void WeaponsClass::writeFields(RecordWriter& out) const {
    out.writeI32(version);
    out.writeU32(static_cast<uint32_t>(wConf.size()));
    for (const WPStruct& w : wConf) {
        out.writeI32(w.slot);
        out.writeBool(w.avail);
        out.writeBool(w.en);
        out.writeI32(w.price);
        out.writeString(w.name);
    }
}

bool WeaponsClass::readFields(RecordReader& in) {
    version = in.readI32();
    const uint32_t count = in.readU32();
    // The smallest entry is 14 bytes; a count the input cannot hold is refused up front.
    constexpr size_t kMinEntryBytes = 4 + 1 + 1 + 4 + 4;
    // Testing the count limit first keeps the product small (at most 64 * 14 = 896); ten entries
    // need at least 140 bytes.
    if (!in.ok() || count > kMaxEntries || count * kMinEntryBytes > in.remaining()) return false;
    // Drops entries already present, such as those of a copied default table.
    wConf.clear();
    wConf.reserve(count);
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        WPStruct w;
        w.slot = in.readI32();
        w.avail = in.readBool();
        w.en = in.readBool();
        w.price = in.readI32();
        w.name = in.readString(kMaxNameBytes);
        wConf.push_back(std::move(w));
    }
    return in.ok();
}

// The position is the weapon number, so "pistole" is 7; a row inserted before it would shift that
// number.
WeaponsClass::WeaponsClass()
    : wConf{
          {2, false, false, 100, "sniper"},  {1, false, false, 80, "minigun"}, {2, false, false, 100, "flamer"},
          {2, false, false, 50, "shotgun"},  {1, false, false, 30, "rifle"},   {1, false, false, 20, "pp90"},
          {0, false, false, 20, "revolver"}, {0, true, true, 0, "pistole"},    {0, false, false, 20, "desert"},
          {0, false, false, 50, "trusty44"},
      } {}

}  // namespace zs
