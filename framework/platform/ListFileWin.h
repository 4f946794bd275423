#pragma once
// Line files shared by the family's processes whose lines hold length-prefixed texts:
// "count:length:text:length:text...", each length counting the UTF-16 units of its text. The first text
// is a name, the second a decimal number.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// The name and the number of one line; false when the line does not parse.
bool ParseListLine(const ZTString& line, ZTString& name, int64_t& number);
// The number of the first line named name (compared exactly); 0 when none is. False when the file cannot
// be read or a line up to the match does not parse.
bool FindNumberInListFile(int64_t& out, const ZTString& path, const ZTString& name);
// The names of all lines in file order; false, out untouched, when the file cannot be read or a line does
// not parse.
bool ReadNamesFromListFile(std::vector<std::shared_ptr<ZTString>>& out, const ZTString& path);
// Sets an existing file's size to 0.
bool EmptyFile(const ZTString& path);

} // namespace Zantor
