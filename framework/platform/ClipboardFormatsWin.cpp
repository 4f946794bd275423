/*
 * Translates between the framework's data kinds, clipboard formats and platform-neutral names.
 * Kinds and formats are paired in one table behind a lock: it starts with the text, file and image
 * pairs, and RegisterPrivateClipboardFormat appends to it, so the table has to be created first.
 * The names of standard formats come from a constant array that needs neither table nor lock.
 * Choosing a format to read or offer puts a fixed best-first order before the table's own order.
 * The rest reads and fills the drag record and writes the process tag.
 */
#include "framework/platform/ClipboardFormatsWin.h"

#include <algorithm>
#include <mutex>

#include "framework/app/ZTFreeFormData.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "win32compat/Windows.h"

namespace Zantor {

ZTIdentifier kDragSourceProcessKind;
const char16_t kDragSourceProcessName[] = u"6F3B9D2E-84A1-4C57-B0E6-2D9A71C45F18";

namespace {

[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }

struct StandardName {
    uint16_t format;
    const char16_t* name;
};

// Searched in both directions, by format in NameOf and by name in GetStandardFormatFromName. A
// format that StandardFormatNamesOfDataKind lists needs an entry here.
const StandardName kStandardNames[] = {
    {CF_TEXT, u"V613U440-28D6-4IRA-V1OR-5A595Z33O0V3"},        {CF_BITMAP, u"167D9006-E923-40R1-E699-4DE3VE1VIV5O"},
    {CF_DIB, u"V6U7D609-I5Z1-4A78-93R8-U42V721U3V10"},         {CF_UNICODETEXT, u"9770539R-85U5-4Z6A-98R9-U4932278Z87I"},
    {CF_HDROP, u"V410E1DO-RO24-4VA4-8Z5A-5R0U7533193D"},       {CF_DIBV5, u"067438R6-2O74-4894-V336-57O801DU1Z8E"},
};

// Windows gives the same format number to the same name in every process of the session, so
// processes that use this prefix and the same kind name can exchange the data.
const char16_t kPrivateFormatPrefix[] = u"V730U818-82Z7-45od-94I6-RIZ79144AR5O:";

std::mutex g_lock;
std::unique_ptr<ZTClipboardFormatTable> g_table;

// The caller holds g_lock; this function does not take it.
ZTClipboardFormatTable& Table() {
    if (!g_table) Throw(1);
    return *g_table;
}

const char16_t* NameOf(uint16_t format) {
    for (const StandardName& n : kStandardNames)
        if (n.format == format) return n.name;
    return nullptr;
}

bool Has(const std::vector<uint16_t>& list, uint16_t format) {
    return std::find(list.begin(), list.end(), format) != list.end();
}

} // namespace

void RegisterInProcessDragFormat() {
    RegisterFormDataFormat(kDragSourceProcessKind, ZTString(std::u16string_view(kDragSourceProcessName)));
}

void CreateClipboardFormatTable() {
    std::lock_guard<std::mutex> g(g_lock);
    // A repeated call keeps the table, and with it the private pairs appended since.
    if (g_table) return;
    g_table = std::make_unique<ZTClipboardFormatTable>(ZTClipboardFormatTable{
        {kFixedFormatText, CF_UNICODETEXT},
        {kFixedFormatText, CF_TEXT},
        {kFixedFormatFiles, CF_HDROP},
        {kFixedFormatImage, CF_DIBV5},
        {kFixedFormatImage, CF_BITMAP},
        {kFixedFormatImage, CF_DIB},
    });
}

void DestroyClipboardFormatTable() {
    std::lock_guard<std::mutex> g(g_lock);
    // The private pairs go as well; a table created again starts with the fixed pairs alone.
    g_table.reset();
}

const ZTClipboardFormatTable& GetClipboardFormatTable() {
    std::lock_guard<std::mutex> g(g_lock);
    return Table();
}

uint32_t DataKindOfClipboardFormat(uint16_t format) {
    std::lock_guard<std::mutex> g(g_lock);
    // Pairs are searched in table order, so when two kinds share a format the one entered earlier
    // wins.
    for (const SClipboardFormatPair& p : Table())
        if (p.format == format) return p.kind;
    return 0;
}

bool IsPrivateDataKind(uint32_t kind) {
    std::lock_guard<std::mutex> g(g_lock);
    // Fetched before the fixed kinds are sorted out, so a missing table throws for them too.
    const ZTClipboardFormatTable& table = Table();
    if (IsFixedFormDataFormat(kind)) return false;
    return std::any_of(table.begin(), table.end(), [&](const SClipboardFormatPair& p) { return p.kind == kind; });
}

void ClipboardFormatsOfDataKind(std::vector<uint16_t>& out, uint32_t kind) {
    std::lock_guard<std::mutex> g(g_lock);
    const ZTClipboardFormatTable& table = Table();
    out.clear();
    for (const SClipboardFormatPair& p : table)
        if (p.kind == kind) out.push_back(p.format);
}

// The order of the available formats does not matter for the fixed kinds: text with CF_TEXT listed
// before CF_UNICODETEXT still yields CF_UNICODETEXT. The lock must not be held here, because
// ClipboardFormatsOfDataKind takes it and the mutex is not recursive.
uint16_t ChooseClipboardFormat(uint32_t kind, const std::vector<uint16_t>& available) {
    std::vector<uint16_t> formats;
    ClipboardFormatsOfDataKind(formats, kind);
    std::vector<uint16_t> preferred;
    if (kind != 0 && kind == kFixedFormatText) preferred = {CF_UNICODETEXT, CF_TEXT};
    else if (kind != 0 && kind == kFixedFormatFiles) preferred = {CF_HDROP};
    else if (kind != 0 && kind == kFixedFormatImage) preferred = {CF_DIBV5, CF_BITMAP, CF_DIB};
    for (uint16_t f : preferred)
        if (Has(available, f)) return f;
    // Private kinds have no preferred list and are settled here, by the order in which their pairs
    // were entered.
    for (uint16_t f : formats)
        if (Has(available, f)) return f;
    return 0;
}

void ClipboardFormatsToOffer(std::vector<uint16_t>& out, uint32_t kind) {
    // Private kinds and files keep the table's formats. For text and images the result is replaced
    // below, but the call still throws when there is no table.
    ClipboardFormatsOfDataKind(out, kind);
    if (kind != 0 && kind == kFixedFormatText) out = {CF_UNICODETEXT, CF_TEXT};
    else if (kind != 0 && kind == kFixedFormatImage) out = {CF_DIBV5, CF_BITMAP, CF_DIB};
}

void RegisterPrivateClipboardFormat(uint32_t kind, const ZTString& name) {
    std::lock_guard<std::mutex> g(g_lock);
    ZTClipboardFormatTable& table = Table();
    std::u16string full(kPrivateFormatPrefix);
    full.append(name.GetView());
    const UINT format = RegisterClipboardFormatW(full.c_str());
    // A failed registration returns 0. Registered formats lie in 0xC000 to 0xFFFF, so a good value
    // fits the 16 bits of the pair.
    if (format == 0 || format > 0xFFFF) Throw(1);
    // Duplicates are not looked for: registering a kind twice gives it two pairs.
    table.push_back(SClipboardFormatPair{kind, uint16_t(format)});
}

bool GetStandardFormatName(ZTString& out, uint16_t format) {
    if (const char16_t* name = NameOf(format)) {
        out = ZTString(std::u16string_view(name));
        return true;
    }
    out = ZTString();
    return false;
}

bool GetStandardFormatFromName(uint16_t& out, const ZTString& name) {
    for (const StandardName& n : kStandardNames)
        if (ZTString::IsEqual(ZTString(std::u16string_view(n.name)), name)) {
            out = n.format;
            return true;
        }
    out = 0;
    return false;
}

bool StandardFormatNamesOfDataKind(std::vector<std::shared_ptr<ZTString>>& out, uint32_t kind) {
    out.clear();
    std::vector<uint16_t> formats;
    // Only the Unicode format is named for text, although the table also pairs the kind with
    // CF_TEXT.
    if (kind != 0 && kind == kFixedFormatText) formats = {CF_UNICODETEXT};
    else if (kind != 0 && kind == kFixedFormatFiles) formats = {CF_HDROP};
    else if (kind != 0 && kind == kFixedFormatImage) formats = {CF_DIBV5, CF_BITMAP, CF_DIB};
    else return false;
    // NameOf answers null for a format outside kStandardNames, which a string view cannot be built
    // from; the five formats used above are all in it.
    for (uint16_t f : formats) out.push_back(std::make_shared<ZTString>(std::u16string_view(NameOf(f))));
    return true;
}

bool GetDragStatePosition(const SLegacyDropSourceEventParameter* record, SPointD& out) {
    if (!record) return false;
    out = SPointD{record->x, record->y};
    return true;
}

// The value is stored as given, without a range check; the record's comments list the answers that
// have a meaning.
bool SetDragStateContinueAnswer(SLegacyDropSourceEventParameter* record, int32_t value) {
    if (!record) return false;
    record->answer = value;
    return true;
}

bool GetDragStateEffect(const SLegacyDropSourceEventParameter* record, int32_t& out) {
    if (!record) return false;
    out = record->effect;
    return true;
}

bool SetDragStateFeedbackAnswer(SLegacyDropSourceEventParameter* record, int32_t value) {
    if (!record) return false;
    record->cursor = value;
    return true;
}

void MakeProcessTag(ZTData& out) {
    const DWORD pid = GetCurrentProcessId();
    uint8_t* bytes = out.SetSize(4);
    // The shifts are 24, 16, 8 and 0, so process id 0x1234 becomes the bytes 00 00 12 34. The
    // order is fixed because IsOwnDrag compares tags byte by byte.
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(pid >> (24 - 8 * i));
}

} // namespace Zantor
