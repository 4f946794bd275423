#pragma once
// The readable sources of a module's resource packages:
//
//   <module>/package.txt      "module <GUID text>"
//   <module>/common/          items of every language's package
//   <module>/<language>/      one package per folder ("english", "japanese", ..., "other")
//
// In each folder, all optional, each kind of file also under any name ending in it ("art.images.txt"):
//   strings.txt   "<id> = <text>": module strings, UTF-8; \n \t \s (space) and \\ are escapes
//   images.txt    "<id> = <file.png>": PNG images, the path relative to the folder
//   texts.txt     "<id> = <file>": module strings each the whole UTF-8 text of a file (program sources)
//   records.txt   tagged records: "record <kind> <id> ["section"] { fields }" and
//                 "root <2|3> ["section"] { fields }"; a field is "<position> <type> <values>" with the
//                 types int32, uint32, uint64, uint16 (one number), point and size (two), rect (four),
//                 color (three full-scale values), text ("quoted"), record (["section"] { fields }).
// Numbers are decimal or 0x hexadecimal; "#" starts a comment outside quotes. A language folder's item
// replaces a common item of the same kind and id.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/respack/PackageModel.h"

namespace respack {

struct ModuleSource {
    std::string guid;
    std::vector<std::string> languages;  // sorted
};

ModuleSource ReadModule(const std::filesystem::path& moduleFolder);

// The package of one language: the common items, then the language's own.
Package ReadLanguage(const std::filesystem::path& moduleFolder, const std::string& language);

// Parsers of one file's text; where names the file in messages. Items go into the package; an id that
// the package already holds from the same source set is an error.
void ParseStrings(Package& package, const std::string& text, const std::string& where);
void ParseImages(Package& package, const std::string& text, const std::filesystem::path& folder, const std::string& where);
void ParseTexts(Package& package, const std::string& text, const std::filesystem::path& folder, const std::string& where);
void ParseRecords(Package& package, const std::string& text, const std::string& where);

// References that must hold in a finished package: picture and cursor images and their rectangles,
// module-record strings and the package information's module record.
void CheckPackage(const Package& package);

} // namespace respack
