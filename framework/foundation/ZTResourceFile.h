#pragma once
// File access of the resource reader: the package file as a read-only stream and the queries that find
// it. Private to the resource code.
#include <memory>

namespace Zantor {

class ZTStream;
class ZTString;

// The file opened for reading, shared for reading; ZTFileException code 103 with the path when it
// cannot be opened.
std::shared_ptr<ZTStream> OpenResourceFile(const ZTString& path);
// The program folder joined with "resource".
ZTString ProgramResourceFolder();
bool IsExistingFile(const ZTString& path);
bool IsExistingFolder(const ZTString& path);
// first + "\" + second.
ZTString JoinResourcePath(const ZTString& first, const ZTString& second);

} // namespace Zantor
