#pragma once
// The table of reference shapes a package catalog can hold that name nothing, or the wrong thing. Every code
// that reads an element's references (removal, the missing-file check, the update apply, the merge, the
// member filters, the installs) runs the whole table: none of these is taken as "nothing there", and no
// answer of success is given for what was left out.
#include <ostream>
#include <vector>

namespace testkit {

enum class EReferenceShape {
    NoRecord,            // the element names an id the files table has no record of
    NoPath,              // the record it names has no path
    OutOfPackage,        // the record's path leads out of the package
    TwoRecordsOnePlace,  // its record and another element's record name one place
    AnothersFile,        // its record names the file another element's record names
};

struct SReferenceShape {
    const char* what;
    EReferenceShape shape;
    // The reference names a file of the package that is there (whose it is aside).
    bool namesFileThere;
};

inline const std::vector<SReferenceShape>& ReferenceShapes() {
    static const std::vector<SReferenceShape> rows = {
        {"a reference with no record", EReferenceShape::NoRecord, false},
        {"a record with no path", EReferenceShape::NoPath, false},
        {"a path out of the package", EReferenceShape::OutOfPackage, false},
        {"two records for one place", EReferenceShape::TwoRecordsOnePlace, true},
        {"a record naming a file that is another's", EReferenceShape::AnothersFile, true},
    };
    return rows;
}

inline std::ostream& operator<<(std::ostream& out, const SReferenceShape& row) { return out << row.what; }

} // namespace testkit
