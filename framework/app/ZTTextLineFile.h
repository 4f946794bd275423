#pragma once
// Small UTF-8 files holding a set of lines, each ended by CR LF, shared by the family's processes (the
// brief files of scratch folders, the catalogs' "dbcache.txt"). Every access opens the file exclusively,
// retrying while another process holds it, and every change writes the whole new text beside the file and
// renames it over the file, so that a reader, or a process killed midway, finds the old text or the new. Lines compare as
// bytes with ASCII letters folded. No exception leaves these functions: failures answer false.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTFileHandle.h"

namespace Zantor {

class ZTData;

// Ten tries 1 ms apart, the handle flushing before it closes; empty after the last failure. With
// creation mode 2 a missing path or a folder gives empty at once.
std::shared_ptr<ZTFileHandle> OpenTextFileRetrying(const ZTString& path, int32_t creationMode, int32_t accessMode);

// The lines of an existing file, decoded from UTF-8; out is emptied first.
bool ReadTextLines(std::vector<ZTString>& out, const ZTString& path);
// Removes the first line equal to line, then appends line; the file is created when missing. A line
// that holds CR or LF is refused, since the file could not keep it as one line.
bool AppendTextLine(const ZTString& path, const ZTString& line);
// Removes the first equal line; a line that is not there answers true without writing.
bool RemoveTextLine(const ZTString& path, const ZTString& line);
bool TruncateTextFile(const ZTString& path);

// The whole file (below 2 GB) from position 0.
bool ReadWholeFile(const std::shared_ptr<ZTFileHandle>& handle, ZTData& out);
// Replaces the handle's file by data: written to a side file, flushed, then renamed over the file, which
// the handle must hold open with ZTFileHandle::kReadWriteReplaceable; the handle keeps the old file.
bool WriteWholeFile(const std::shared_ptr<ZTFileHandle>& handle, const ZTData& data);

} // namespace Zantor
