// Base of every record that Constants keeps in text form (the weapon table). Besides the
// layout version it names the record's class and writes and reads its fields, which is what
// RecordSerializer needs to give back an object of the same class.
#pragma once

#include <cstdint>
#include <string_view>

namespace zs {

class RecordReader;
class RecordWriter;

class ParentClass {
public:
    virtual ~ParentClass() = default;

    /// The record's layout version; a stored record of another version is replaced by the
    /// caller's default.
    virtual int32_t ver() const { return 0; }
    /// The class name carried in the text form; decoding refuses a record of another class.
    virtual std::string_view recordClass() const { return "ParentClass"; }
    /// Appends every field (the version included) after the serializer's header.
    virtual void writeFields(RecordWriter& out) const {}
    /// Replaces every field from `in`. Returns false when the bytes are malformed or out of
    /// range; the object may then hold partial data and must be discarded.
    virtual bool readFields(RecordReader& in) { return true; }
};

}  // namespace zs
