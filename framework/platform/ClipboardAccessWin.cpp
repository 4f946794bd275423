/*
 * Puts framework data on the system clipboard and reads it back. A put opens the clipboard for a
 * scope, empties it so that the main window becomes its owner, and passes handles one at a time
 * through SetClipboardHandle. A read lists the formats, picks the best one for the kind and wraps
 * its handle in a record that lives only for the conversion. Blocks under private formats are also
 * noted in a shared list, which has to exist before such a format is put.
 */
#include "framework/platform/ClipboardAccessWin.h"

#include <algorithm>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "framework/platform/ClipboardFormatsWin.h"
#include "framework/platform/FormDataMediumWin.h"
#include "framework/platform/WindowTableWin.h"

namespace Zantor::Legacy {

namespace {

[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }

// Null until CreatePrivateClipboardHandleList runs; an empty list and a missing one differ, since
// SetClipboardHandle refuses private formats only while it is missing.
std::unique_ptr<std::vector<HGLOBAL>> g_privateHandles;

bool IsPrivateRange(uint16_t format) { return format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST; }

// Open for the scope; ZTException code 1 when the clipboard cannot be opened.
class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND owner) {
        if (!OpenClipboard(owner)) Throw(1);
    }
    ~OpenedClipboard() { CloseClipboard(); }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
};

// Reads the kind's best format through a wrapped record.
template <class Read>
void ReadKind(uint32_t kind, Read read) {
    OpenedClipboard open(GetMainWindowHandle());
    std::vector<uint16_t> formats;
    EnumerateClipboardFormats(formats);
    const uint16_t format = ChooseClipboardFormat(kind, formats);
    SLegacyFormDataMedium* record = format ? WrapFormDataMedium(kind, format, ::GetClipboardData(format)) : nullptr;
    struct Freed {
        SLegacyFormDataMedium* r;
        // Declared after the opened clipboard, so it is destroyed first: the record goes while the
        // clipboard is still open, also when the reader throws.
        ~Freed() { FreeFormDataMedium(r); }
    } freed{record};
    // The record is null when no available format suits the kind, so the reader is called in that
    // case too.
    read(record);
}

} // namespace

void CreatePrivateClipboardHandleList() {
    if (!g_privateHandles) g_privateHandles = std::make_unique<std::vector<HGLOBAL>>();
}

void FreePrivateClipboardHandles() {
    if (!g_privateHandles) return;
    for (HGLOBAL h : *g_privateHandles) GlobalFree(h);
    // The list itself stays, so later puts under private formats still work.
    g_privateHandles->clear();
}

// Drops the list without freeing what it holds; FreePrivateClipboardHandles has to run before it.
void DestroyPrivateClipboardHandleList() { g_privateHandles.reset(); }

size_t PrivateClipboardHandleCount() { return g_privateHandles ? g_privateHandles->size() : 0; }

BOOL ClearClipboard() {
    OpenClipboard(nullptr);
    EmptyClipboard();
    return CloseClipboard();
}

void ClaimClipboard() {
    OpenedClipboard open(GetMainWindowHandle());
    // Emptying makes the window that opened the clipboard its owner; the promise set next is then
    // made in that window's name.
    EmptyClipboard();
    ::SetClipboardData(CF_PRIVATELAST, nullptr);
}

void EnumerateClipboardFormats(std::vector<uint16_t>& out) {
    out.reserve(out.size() + 256);
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) out.push_back(uint16_t(f));
}

void GetClipboardKinds(std::vector<uint32_t>& out) {
    out.clear();
    std::vector<uint16_t> formats;
    {
        OpenedClipboard open(GetMainWindowHandle());
        EnumerateClipboardFormats(formats);
    }
    for (uint16_t f : formats) {
        const uint32_t kind = DataKindOfClipboardFormat(f);
        // Several formats can share a kind: with the initial table, CF_UNICODETEXT and CF_TEXT
        // both give the text kind, which is listed once, at the place of the first.
        if (kind && std::find(out.begin(), out.end(), kind) == out.end()) out.push_back(kind);
    }
}

void SetClipboardHandle(uint16_t format, HANDLE handle) {
    // The caller gives the handle up in every case. A private format needs the list because the
    // system leaves those blocks to the owner, and without the list nothing would remember them.
    if (format == 0 || (IsPrivateRange(format) && !g_privateHandles)) {
        if (handle) GlobalFree(HGLOBAL(handle));
        Throw(1);
    }
    const bool set = ::SetClipboardData(format, handle) != nullptr;
    // For a promise SetClipboardData returns null even when it succeeds, so a null result counts
    // as a refusal only when a real handle was given.
    if (set || !handle) {
        if (IsPrivateRange(format) && handle) g_privateHandles->push_back(HGLOBAL(handle));
        return;
    }
    GlobalFree(HGLOBAL(handle));
    Throw(1);
}

void PutFormDataMedium(SLegacyFormDataMedium* record) {
    if (!record || record->format == 0) Throw(2);
    const uint16_t format = record->format;
    SetClipboardHandle(format, TakeFormDataMediumHandle(record));
}

// The old contents go first, then come the items with data, then the promises. An exception on the
// way closes the clipboard but keeps what was put so far.
void SetClipboardContents(const ZTFixedFormDataList& items, const std::vector<uint32_t>& promisedKinds) {
    OpenedClipboard open(GetMainWindowHandle());
    EmptyClipboard();
    for (const auto& item : items)
        if (item) PutFormDataMedium(item->GetMedium());
    for (uint32_t kind : promisedKinds) {
        std::vector<uint16_t> formats;
        ClipboardFormatsOfDataKind(formats, kind);
        for (uint16_t f : formats) {
            if (f == 0 || (IsPrivateRange(f) && !g_privateHandles)) Throw(1);
            ::SetClipboardData(f, nullptr);
        }
    }
}

void RenderFixedFormData(const ZTFixedFormData& item) { PutFormDataMedium(item.GetMedium()); }

void SetClipboardText(const ZTString& text) {
    std::vector<std::shared_ptr<ZTString>> typeNames;
    // This gives CF_UNICODETEXT alone for text; Windows derives CF_TEXT from it for readers that
    // ask.
    StandardFormatNamesOfDataKind(typeNames, kFixedFormatText);
    std::vector<SLegacyFormDataMedium*> records;
    struct Freed {
        std::vector<SLegacyFormDataMedium*>& r;
        ~Freed() {
            for (auto* p : r) FreeFormDataMedium(p);
        }
    } freed{records};
    // The text is converted before the clipboard is opened and emptied, so a conversion that
    // throws leaves the old contents in place.
    for (const auto& name : typeNames) records.push_back(TextToFormDataMediumForType(text, *name));
    OpenedClipboard open(GetMainWindowHandle());
    EmptyClipboard();
    for (auto* r : records) PutFormDataMedium(r);
}

void GetClipboardText(ZTString& out) {
    // Emptied first, so the caller holds no stale text when the clipboard cannot be opened or
    // offers none.
    out = ZTString();
    ReadKind(kFixedFormatText, [&](SLegacyFormDataMedium* record) { FormDataMediumToText(record, out); });
}

void GetClipboardData(ZTData& out, uint32_t kind) {
    out.Clear();
    if (IsFixedFormDataFormat(kind)) return;
    ReadKind(kind, [&](SLegacyFormDataMedium* record) { FormDataMediumToData(record, out); });
}

} // namespace Zantor::Legacy
