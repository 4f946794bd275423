#pragma once
// The C-runtime file calls of the library on paths in the system code page: opening a stream (shared
// for reading and writing, as the runtime's plain open shares) and the existence check, all through the
// stand-in (drive letters, case-blind lookup, double-byte names); and the conversions the writer and
// the scene's root check need.
#include <cstdio>
#include <string>
#include <string_view>

FILE* LWFileOpen(const char* path, const char* mode);
// True when the path names something that exists.
bool LWFileExists(const char* path);

// A path in the system code page as UTF-16, made absolute; "" when it cannot be converted.
std::u16string LWFileFullWidePath(const char* path);
// A UTF-16 path in the system code page; "" when a character has no form there.
std::string LWFileNarrowPath(std::u16string_view path);
// Where on disk an existing path in the system code page leads after every link and ".."; "" when it
// names nothing.
std::string LWFileRealPath(const char* path);
// Where on disk the file of an open stream lies; "" when that cannot be told.
std::string LWFileRealPathOf(FILE* stream);
