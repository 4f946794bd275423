#pragma once
// What a document package's "output" folder holds, and the fanzine upload text.
#include "framework/foundation/ZTString.h"

namespace Zantor {

// Files directly in the output folder concerned (sub-folders skipped); false on any failure.
bool HasPsdFile(const ZTString& folder);
bool HasWebPreviewXml(const ZTString& folder);
bool HasKindleFile(const ZTString& folder);
bool HasEpubFile(const ZTString& folder);
bool HasPrintProject(const ZTString& folder);

// "uploaded" in output\fanzine: a big-endian 32-bit byte count, then the UTF-8 text. Failures are
// swallowed.
void WriteFanzineUploadedText(const ZTString& folder, const ZTString& text);
void ReadFanzineUploadedText(ZTString& out, const ZTString& folder);
// The whole file decoded as UTF-8; empty for a folder or a missing path.
void ReadTextFile(ZTString& out, const ZTString& path);

} // namespace Zantor
