#include "framework/app/ZTModuleInfo.h"

#include "framework/app/ZTCursor.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

namespace {

struct PlainField {
    int32_t position;
    int32_t slot;
};

// The record positions in the order they are visited, with their slots; -1 marks the folder positions.
constexpr PlainField kOrder[] = {{1, 0},  {2, 1},  {13, 2}, {3, 3},  {4, 4},  {14, 5},  {5, 6},
                                 {6, 7},  {7, 8},  {8, -1}, {9, -1}, {10, 9}, {11, 10}, {12, -1}};

// The colon-notation folder of a module string resolved against a special folder. The text comes from
// a package, so it must stay inside that folder.
std::shared_ptr<ZTString> ResolveFolder(const ZTString& colonPath, int32_t kind) {
    ZTString relative, base;
    ColonsToBackslashes(relative, colonPath);
    GetSpecialFolderPath(base, kind);
    auto folder = std::make_shared<ZTString>();
    ResolveRelativePathInside(*folder, relative, base);
    return folder;
}

std::shared_ptr<ZTModuleInfo> ReadModuleInfo(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    auto info = std::make_shared<ZTModuleInfo>();
    info->Read(record, package);
    return info;
}

} // namespace

ZTModuleInfo::ZTModuleInfo() = default;

ZTModuleInfo::ZTModuleInfo(const ZTModuleInfo& other) { *this = other; }

ZTModuleInfo& ZTModuleInfo::operator=(const ZTModuleInfo& other) {
    for (int32_t i = 0; i < kSlotCount; ++i) m_slots[i] = other.m_slots[i];
    return *this;
}

ZTModuleInfo::~ZTModuleInfo() = default;

void ZTModuleInfo::Read(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!record.IsSection(ZTString("ZTModuleInfo"))) return;
    for (const PlainField& f : kOrder) {
        const uint32_t id = record.ReadUInt32(f.position);
        if (id == 0) continue;
        if (f.slot >= 0) {
            std::shared_ptr<ZTString>& slot = m_slots[f.slot];
            if (!slot) slot = std::make_shared<ZTString>();
            GetResourceString(*slot, id, package);
            continue;
        }
        ZTString text;
        GetResourceString(text, id, package);
        switch (f.position) {
        case 8:
            m_slots[11] = ResolveFolder(text, kSpecialFolderRoamingAppData);
            m_slots[13] = ResolveFolder(text, kSpecialFolderCommonAppData);
            break;
        case 9:
            m_slots[12] = ResolveFolder(text, kSpecialFolderDocuments);
            m_slots[14] = ResolveFolder(text, kSpecialFolderCommonDocuments);
            break;
        default:
            m_slots[15] = ResolveFolder(text, kSpecialFolderRoamingAppData);
            break;
        }
    }
}

std::shared_ptr<const ZTString> ZTModuleInfo::GetSlot(int32_t slot) const {
    if (slot < 0 || slot >= kSlotCount) return nullptr;
    return m_slots[slot];
}

void ZTModuleInfo::Get(int32_t slot, ZTString& out) const {
    if (m_slots[slot]) {
        out = *m_slots[slot];
    } else {
        out.Clear();
    }
}

void GetResourceModuleInfo(ZTModuleInfo& out, std::shared_ptr<ZTResource> package) {
    if (!package) throw ZTException(2, "", 0, "");
    out = *package->LoadModuleInfo();
}

void InstallResourceServices() {
    SetResourceModuleInfoReader(&ReadModuleInfo);
    SetResourceIdentifierRegistrar(&ZTIdentifierRegistry::RegisterStringGlobal);
    SetUserDataRootRegistrar(&RegisterUserDataRoot);
    InstallResourceCursorMaker();
}

} // namespace Zantor
