#pragma once
// What a document package's "output" folder holds, and the fanzine upload text.
#include "framework/foundation/ZTString.h"

namespace Zantor {

struct SDateTime;

// Files directly in the output folder concerned (sub-folders skipped); false on any failure.
bool HasPsdFile(const ZTString& folder);
bool HasWebPreviewXml(const ZTString& folder);
bool HasKindleFile(const ZTString& folder);
bool HasEpubFile(const ZTString& folder);
bool HasPrintProject(const ZTString& folder);

// "uploaded" in output\fanzine: a byte count (32 bits, big-endian), then the UTF-8 text. Failures are
// swallowed.
void WriteFanzineUploadedText(const ZTString& folder, const ZTString& text);
void ReadFanzineUploadedText(ZTString& out, const ZTString& folder);
// Entire file as UTF-8 text; empty when the path is missing or names a folder.
void ReadTextFile(ZTString& out, const ZTString& path);

// "year/month/day hour:minute:second", fields decimal (one that is not a number reads as 0). A text of
// another shape leaves out untouched and gives false; otherwise the fields are stored and the result
// says whether they lie in range (years from 1970).
bool ParseOutputDateText(SDateTime& out, const ZTString& text);
// Local-time stamp of each output's last build: from the output folder's date file, else the time of
// the output file itself. On any failure out is untouched (or holds what the parse put there).
void GetFanzineOutputDate(const ZTString& folder, SDateTime& out);
void GetFanzinePreviewOutputDate(const ZTString& folder, SDateTime& out);
void GetKindleOutputDate(const ZTString& folder, SDateTime& out);
void GetEpubOutputDate(const ZTString& folder, SDateTime& out);
void GetPrintOutputDate(const ZTString& folder, SDateTime& out);

} // namespace Zantor
