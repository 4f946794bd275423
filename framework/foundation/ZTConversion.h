#pragma once
// Small conversions between ZTString and the rest of the system: stored relative paths ("/" and a
// leading "./") and local ones, folder and name of a path, numbers from text, 8-bit standard strings in
// the system code page, standard file streams opened by a ZTString path, plain-result wrappers of path
// resolution and zip operations, and the text form of a UUID.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTUuid;

// "\".
ZTString GetPathSeparator();
// "./" put in front when the text contains "./" nowhere, then every "/" becomes "\".
void SlashPathToLocal(ZTString& out, const ZTString& path);
// Every leading dot component (".\" or "./") removed, then every "\" becomes "/".
void LocalPathToSlash(ZTString& out, const ZTString& path);
// An existing folder gives itself and an empty name; otherwise the parent and the last name. The folder
// always ends with "\". False when the path has no parent (a root, or no separator).
bool SplitFolderAndName(const ZTString& path, ZTString& folder, ZTString& name);
// ResolveRelativePath of relative against baseFolder, or an empty string on any failure.
void ResolveRelativePathOrEmpty(ZTString& out, const ZTString& baseFolder, const ZTString& relative);

// Zips the source ("/" read as "\") into the archive through the installed zip services; false when that
// throws or none are installed.
bool ZipPathNoThrow(const ZTString& sourcePath, const ZTString& archivePath);
// Extracts into the folder, collecting the paths made when paths is given; the extractor's result, or
// false when it throws or none is installed.
bool ExtractZipNoThrow(const ZTString& archivePath, ZTStringList* paths,
                       const ZTString& destinationFolder);

// The decimal value truncated toward zero, low 32 bits kept; 0 (or -1) when the text does not parse.
int32_t StringToInt(const ZTString& string);
int32_t StringToIntOrInvalid(const ZTString& string);
double StringToDouble(const ZTString& string);

// The bytes up to the first 0, in the system code page; always true.
bool StdStringToString(ZTString& out, const std::string& text);
// The system code page bytes of the text; always true.
bool StringToStdString(std::string& out, const ZTString& string);

// Binary reading, shared with other openers.
void OpenStdInputFile(std::ifstream& stream, const ZTString& path);
// Binary writing from an empty file, shared with other openers.
void OpenStdOutputFile(std::ofstream& stream, const ZTString& path);

// 32 lower-case hexadecimal digits of the bytes in stored order, a "-" after the bytes 4, 6, 8 and 10.
void UuidToString(ZTString& out, const ZTUuid& uuid);

} // namespace Zantor
