#pragma once
// A resource package before it is written: items by kind and resource id, and the two root records
// (2 the identifier table, 3 the package information), each already in its binary form.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace respack {

using Bytes = std::vector<uint8_t>;

// A mistake in the sources, with the place it was found.
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum Kind : uint32_t {
    kStrings = 1,
    kMenus = 2,
    kViews = 4,
    kWindows = 5,
    kImages = 6,
    kPictures = 7,
    kCursors = 8,
    kCommandShortcuts = 9,
    kModuleRecords = 10,
};

enum FieldType : uint16_t {
    kRecord = 1,
    kInt32 = 6,
    kUInt32 = 7,
    kUInt64 = 8,
    kUInt16 = 13,
    kPoint = 14,
    kSize = 15,
    kRect = 16,
    kColor = 18,
    kText = 20,
};

struct Field {
    FieldType type;
    Bytes payload;
    std::vector<int64_t> numbers;  // the values as written, for the checks
};

struct Record {
    std::string section;
    std::map<int32_t, Field> fields;
    std::map<int32_t, Record> nested;  // the records of type-1 fields, by position
    std::string where;                 // file and line, for messages
};

struct Item {
    Bytes bytes;
    std::string where;
    Record record;  // for record kinds
};

struct Package {
    // kind -> resource id -> item
    std::map<uint32_t, std::map<uint32_t, Item>> items;
    std::map<uint32_t, Item> roots;  // root ids 2 and 3
};

void Put32(Bytes& b, uint32_t v);
void Put16(Bytes& b, uint16_t v);

// The binary form of a tagged record: header, index, section name, data.
Bytes SerializeRecord(const Record& record);

// The package file: the root table at 0, then the items and records, then the tables that index them.
Bytes WritePackage(const Package& package);

} // namespace respack
