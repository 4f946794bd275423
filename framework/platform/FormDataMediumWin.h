#pragma once
// The platform form of fixed form data: one clipboard format's global memory block (or, for CF_BITMAP, a
// bitmap), and the conversions between the framework's values and those formats.
#include <cstdint>
#include <memory>

#include "framework/app/ZTFreeFormData.h"
#include "win32compat/Windows.h"

namespace Zantor {
class ZTData;
class ZTString;
class ZTVOffscreen;
} // namespace Zantor

namespace Zantor::Legacy {

// Storage-medium kinds of the handle.
inline constexpr DWORD kMediumGlobal = 1;  // TYMED_HGLOBAL
inline constexpr DWORD kMediumGdi = 16;    // TYMED_GDI

struct SLegacyFormDataMedium {
    uint32_t kind = 0;
    uint16_t format = 0;
    HANDLE handle = nullptr;
    DWORD medium = 0;   // 0 for a record that only wraps a handle the system owns
    int32_t owned = 0;  // 1: the record frees the handle at its end
};

// Length of the marker that opens a private kind's block: 36 ASCII characters and a NUL.
inline constexpr uint32_t kPrivateMarkerLength = 37;
// The same in every process of the family.
extern const char kPrivateDataMarker[kPrivateMarkerLength];

SLegacyFormDataMedium* MakeFormDataMedium(uint32_t kind, uint16_t format, HANDLE handle, DWORD medium, int32_t owned);
// Null unless kind, format and handle are all given; never frees the handle.
SLegacyFormDataMedium* WrapFormDataMedium(uint32_t kind, uint16_t format, HANDLE handle);
// An owned record frees what it still holds: a global block, or a bitmap nobody took.
void FreeFormDataMedium(SLegacyFormDataMedium* record);
HANDLE TakeFormDataMediumHandle(SLegacyFormDataMedium* record);
uint16_t GetFormDataMediumFormat(const SLegacyFormDataMedium* record);
DWORD GetFormDataMediumKind(const SLegacyFormDataMedium* record);

// Formats 13 and 1 (CF_TEXT in the ANSI code page); any other format gives a record without a block.
SLegacyFormDataMedium* TextToFormDataMedium(const ZTString& text, uint16_t format);
// The type names of formats 13 and 1 pick them; any other gives 13.
SLegacyFormDataMedium* TextToFormDataMediumForType(const ZTString& text, const ZTString& typeName);
// A DROPFILES block of wide paths; null entries are skipped.
SLegacyFormDataMedium* FilePathsToFormDataMedium(const ZTPathList& paths, const ZTString& typeName);
// Formats 17, 2 and 8 of an 8-bit colour image; null for any other format or image.
SLegacyFormDataMedium* ImageToFormDataMedium(const std::shared_ptr<ZTVOffscreen>& image,
                                             const ZTFixedFormDataImageInfo& info, uint16_t format);
// The type names of formats 2, 8 and 17 pick them; any other gives 2.
SLegacyFormDataMedium* ImageToFormDataMediumForType(const std::shared_ptr<ZTVOffscreen>& image,
                                                    const ZTFixedFormDataImageInfo& info, const ZTString& typeName);
// A registered private kind's block (ZTException code 2 for another kind or one without a format).
SLegacyFormDataMedium* DataToFormDataMedium(uint32_t kind, const ZTData& data);

// Reading back (owned or wrapped records); the output is cleared when the record does not match.
void FormDataMediumToText(const SLegacyFormDataMedium* record, ZTString& out);
void FormDataMediumToData(const SLegacyFormDataMedium* record, ZTData& out);

} // namespace Zantor::Legacy
