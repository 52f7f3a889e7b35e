/*
 * Turns a record into the four tag bytes, its length-prefixed class name and the fields it writes
 * itself, and decodes in that same order, so toBytes and fromBytes must change together.
 */
#include "data/RecordSerializer.h"

#include "data/RecordReader.h"
#include "data/RecordWriter.h"

namespace zs {
namespace {

// Tag and serializer format number; a new byte layout gets a new number.
constexpr std::string_view kTag = "ZSR\x01";

}  // namespace

std::string RecordSerializer::toBytes(const ParentClass& record) {
    RecordWriter out;
    out.writeRaw(kTag);
    out.writeString(record.recordClass());
    record.writeFields(out);
    return out.release();
}

bool RecordSerializer::fromBytes(std::string_view bytes, ParentClass& into, std::string& why) {
    RecordReader in(bytes);
    if (!in.expectRaw(kTag)) {
        why = "not a record";
        return false;
    }
    const std::string cls = in.readString(kMaxClassNameBytes);
    if (!in.ok()) {
        why = "bad class name";
        return false;
    }
    // Must come before readFields: the fields carry no type marks, so bytes of another class could
    // pass for plausible values.
    if (cls != into.recordClass()) {
        why = "record of another class, expected " + std::string(into.recordClass());
        return false;
    }
    if (!into.readFields(in)) {
        why = "malformed fields";
        return false;
    }
    if (!in.atEnd()) {
        why = "bytes after the record";
        return false;
    }
    return true;
}

}  // namespace zs
