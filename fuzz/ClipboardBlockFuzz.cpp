// A clipboard block of arbitrary bytes read as CF_TEXT, as CF_UNICODETEXT and as a private kind's data.
// What must hold whatever the block holds: a text read fails only with code 1 (no terminator) or 2 (a
// short conversion) and never yields more units than the block has bytes; private data is never longer
// than the block minus its 45-byte frame, and is empty or the exact bytes behind a valid frame.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "framework/platform/ClipboardServicesWin.h"
#include "framework/platform/FormDataMediumWin.h"

using namespace Zantor;
using namespace Zantor::Legacy;

namespace {

ZTIdentifier kFuzzKind;

void Setup() {
    static bool done = [] {
        ZTIdentifierRegistry::Create();
        SPlatformServices s;
        InstallClipboardServices(s);
        SetPlatformServices(s);
        CreateFormDataFormatTable();
        RegisterFormDataFormat(kFuzzKind, ZTString("FuzzKind"));
        return true;
    }();
    (void)done;
}

void ReadText(HGLOBAL h, uint16_t format, size_t size) {
    SLegacyFormDataMedium* r = WrapFormDataMedium(kFixedFormatText, format, h);
    ZTString text;
    try {
        FormDataMediumToText(r, text);
        if (size_t(text.GetLength()) > size) __builtin_trap();
    } catch (const ZTException& e) {
        if (e.GetCode() != 1 && e.GetCode() != 2) __builtin_trap();
    }
    FreeFormDataMedium(r);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1 << 20)) return 0;
    Setup();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!h) return 0;
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    ReadText(h, CF_TEXT, size);
    ReadText(h, CF_UNICODETEXT, size);

    SLegacyFormDataMedium* r = WrapFormDataMedium(kFuzzKind, 0xC000, h);
    ZTData out;
    FormDataMediumToData(r, out);
    FreeFormDataMedium(r);
    if (out.GetSize() > 0) {
        if (size < 45 || size_t(out.GetSize()) > size - 45) __builtin_trap();
        if (std::memcmp(out.GetBytes(), data + 45, size_t(out.GetSize())) != 0) __builtin_trap();
        // Written again, the same bytes read back.
        SLegacyFormDataMedium* again = DataToFormDataMedium(kFuzzKind, out);
        ZTData back;
        FormDataMediumToData(again, back);
        if (back.GetSize() != out.GetSize() || std::memcmp(back.GetBytes(), out.GetBytes(), size_t(out.GetSize())) != 0)
            __builtin_trap();
        FreeFormDataMedium(again);
    }
    GlobalFree(h);
    return 0;
}
