/*
 * Keeps one shared font list behind a mutex and answers index and name lookups from it. A lookup
 * takes its own shared pointer from GetInstalled, so the host must install a list first; only the
 * framework's default name and the ruby size work without one. The choice of a standard face
 * builds on the name search and caches its result in the list.
 */
#include "framework/ui/text/ZTFontList.h"

#include <mutex>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/ui/text/SRichRecords.h"

namespace Zantor {

namespace {

constexpr uint32_t kDefaultFaceId = 0x550085;
constexpr uint32_t kPreferredFaceId = 0x55008A;

std::mutex& ListLock() {
    // A function-local static is built on first use, so Install also works while other global
    // objects are still being constructed.
    static std::mutex lock;
    return lock;
}

std::shared_ptr<ZTFontList>& InstalledList() {
    static std::shared_ptr<ZTFontList> list;
    return list;
}

[[noreturn]] void ThrowNoList() { throw ZTException(1, "", 0, ""); }

std::shared_ptr<ZTString> FrameworkString(uint32_t id) {
    // A new string is made for each call, so a caller that alters the result affects no other
    // caller.
    auto out = std::make_shared<ZTString>();
    GetResourceString(*out, id, GetFrameworkResource());
    return out;
}

bool NotEmpty(const std::shared_ptr<ZTString>& s) { return s && s->GetLength() > 0; }

} // namespace

ZTFontList::ZTFontList() = default;
ZTFontList::~ZTFontList() = default;

void ZTFontList::Install(std::shared_ptr<ZTFontList> list) {
    std::lock_guard<std::mutex> hold(ListLock());
    InstalledList() = std::move(list);
}

std::shared_ptr<ZTFontList> ZTFontList::GetInstalled() {
    std::lock_guard<std::mutex> hold(ListLock());
    if (!InstalledList()) ThrowNoList();
    // The pointer is copied while the lock is held, so the caller's list stays alive even if
    // Install replaces it a moment later.
    return InstalledList();
}

void ZTFontList::AddEntry(std::shared_ptr<ZTMixedFont> entry) {
    // Null entries are dropped here, which lets the loops below use GetEntry(i) inside the count
    // without a null test.
    if (entry) m_entries.push_back(std::move(entry));
}

std::shared_ptr<ZTMixedFont> ZTFontList::GetEntry(int32_t i) const {
    return i >= 0 && i < GetCount() ? m_entries[size_t(i)] : nullptr;
}

int32_t GetFontCount() { return ZTFontList::GetInstalled()->GetCount(); }

std::shared_ptr<ZTString> GetDisplayNameAt(int32_t i) {
    const auto entry = ZTFontList::GetInstalled()->GetEntry(i);
    return entry ? entry->GetDisplayName() : nullptr;
}

std::shared_ptr<ZTString> GetPrimaryNameAt(int32_t i) {
    const auto entry = ZTFontList::GetInstalled()->GetEntry(i);
    return entry ? entry->GetPrimaryName() : nullptr;
}

int32_t IsMixedFontAt(int32_t i) {
    const auto entry = ZTFontList::GetInstalled()->GetEntry(i);
    return entry ? entry->IsMixed() : 0;
}

// A display name wins over a primary name whatever their order: if entry 0 has the name only as
// its primary name and entry 2 as its display name, the result is 2.
int32_t FindFontIndex(const ZTString& name) {
    const auto list = ZTFontList::GetInstalled();
    const int32_t n = list->GetCount();
    for (int32_t i = 0; i < n; ++i) {
        const auto s = list->GetEntry(i)->GetDisplayName();
        if (s && ZTString::IsEqual(*s, name, kStringFoldCase)) return i;
    }
    for (int32_t i = 0; i < n; ++i) {
        const auto s = list->GetEntry(i)->GetPrimaryName();
        if (s && ZTString::IsEqual(*s, name, kStringFoldCase)) return i;
    }
    return -1;
}

std::shared_ptr<ZTMixedFont> FindFont(const ZTString& name) {
    const int32_t i = FindFontIndex(name);
    return i < 0 ? nullptr : ZTFontList::GetInstalled()->GetEntry(i);
}

std::shared_ptr<ZTString> GetDefaultFaceName() {
    // Called only for its exception when no list is installed; the result is not needed.
    ZTFontList::GetInstalled();
    return GetFrameworkDefaultFaceName();
}

std::shared_ptr<ZTString> GetFrameworkDefaultFaceName() { return FrameworkString(kDefaultFaceId); }

std::shared_ptr<ZTString> GetPreferredFaceName() {
    ZTFontList::GetInstalled();
    return FrameworkString(kPreferredFaceId);
}

bool IsPreferredFaceInstalled() {
    const auto list = ZTFontList::GetInstalled();
    if (list->m_preferredInstalled == 0 || list->m_preferredInstalled == 1) return list->m_preferredInstalled == 1;
    // Stored before the search, so an empty preferred name or a search without a match also leaves
    // a final answer. Entries added after that do not change it.
    list->m_preferredInstalled = 0;
    const auto preferred = GetPreferredFaceName();
    if (NotEmpty(preferred)) {
        for (int32_t i = 0; i < list->GetCount(); ++i) {
            const auto primary = list->GetEntry(i)->GetPrimaryName();
            if (NotEmpty(primary) && ZTString::IsEqual(*primary, *preferred, kStringFoldCase)) {
                list->m_preferredInstalled = 1;
                break;
            }
        }
    }
    return list->m_preferredInstalled == 1;
}

std::shared_ptr<ZTString> GetStandardFaceName() {
    return IsPreferredFaceInstalled() ? GetPreferredFaceName() : GetDefaultFaceName();
}

std::shared_ptr<ZTString> GetRubyFaceName(const SRichRubyRecord& record) {
    ZTString face;
    RubyRecordGetFaceName(record, face);
    const auto entry = FindFont(face);
    if (!entry || entry->IsMixed()) return GetDefaultFaceName();
    return entry->GetPrimaryName();
}

// Dividing by 100.0 keeps the fraction: size 50 with a base of 12 gives 6, where integer division
// would give 0.
double GetRubyFontSize(const SRichRubyRecord& record, double baseSize) { return record.size / 100.0 * baseSize; }

} // namespace Zantor
