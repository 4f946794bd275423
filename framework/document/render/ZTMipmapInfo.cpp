#include "framework/document/render/ZTMipmapInfo.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
const ZTString kMipmapInfo("MipmapInfo");
const ZTString kThisScale("ThisScale");
const ZTString kOffscreen("Offscreen");
const ZTString kNextIndex("NextIndex");

std::shared_ptr<ZTElementScheme> SchemeOf(const std::shared_ptr<ZTElement>& owner) {
    auto scheme = owner ? owner->GetScheme() : nullptr;
    auto array = scheme ? scheme->GetArray() : nullptr;
    return array ? array->Find(kMipmapInfo) : nullptr;
}
} // namespace

ZTMipmapInfo::~ZTMipmapInfo() = default;

std::shared_ptr<ZTElementScheme> ZTMipmapInfo::DeclareTable(ZTElementSchemeArray& schemes) {
    auto offscreen = schemes.Find(kOffscreen);
    if (!offscreen) offscreen = ZTVOffscreen::DeclareSchemes(schemes);
    auto scheme = schemes.FindOrAdd(kMipmapInfo, 0);
    if (scheme->GetParameters().empty()) {
        scheme->SetOwnerKeys(7);
        scheme->AddParameter(kThisScale, 2, 0, 1, 0);
        scheme->AddLinkedParameter(kOffscreen, offscreen, 4, 1, 0);
        scheme->AddParameter(kNextIndex, 1, 6, 1, 0);
    }
    return scheme;
}

std::shared_ptr<ZTMipmapInfo> ZTMipmapInfo::Create(const std::shared_ptr<ZTElement>& owner, double scale,
                                                   const std::shared_ptr<ZTVOffscreen>& offscreen) {
    std::shared_ptr<ZTMipmapInfo> info(new ZTMipmapInfo(ZTElementConstruction{SchemeOf(owner), owner, 0}));
    info->m_self = info;
    info->m_scale = scale;
    info->m_offscreen = offscreen;
    return info;
}

std::shared_ptr<ZTMipmapInfo> ZTMipmapInfo::ReadRecord(ZTDB& db, ZTDBTable& table, uint32_t mainId,
                                                       const std::shared_ptr<ZTElement>& owner, uint32_t& next,
                                                       int32_t& imageStatus) {
    imageStatus = 0;
    auto scheme = SchemeOf(owner);
    ZTDBTableRow row;
    if (!FindLinkedElementRow(table, row, scheme, mainId, owner)) return nullptr;
    std::shared_ptr<ZTMipmapInfo> info(new ZTMipmapInfo(ZTElementConstruction{scheme, owner, mainId}));
    info->m_self = info;
    uint32_t offscreenId = 0, nextIndex = next;
    row.GetValue(kThisScale, &info->m_scale);
    row.GetValue(kOffscreen, ZTDBRecvVariant::Link(&offscreenId));
    row.GetValue(kNextIndex, ZTDBRecvVariant::Link(&nextIndex));
    info->ReadUnknownParameters(db, table, row, false);
    next = nextIndex;
    if (offscreenId) info->m_offscreen = ZTVOffscreen::LoadElement(db, info, offscreenId, imageStatus);
    return info;
}

void ZTMipmapInfo::WriteRecord(ZTDB& db, ZTDBTable& table, uint32_t next, bool keep) {
    ZTDBTableRow row;
    bool added = false;
    if (!GetRow(table, keep, row, added)) return;
    row.SetValue(kThisScale, ZTDBVariant(m_scale));
    row.SetValue(kOffscreen, ZTDBVariant(m_offscreen ? m_offscreen->GetMainId() : 0u));
    row.SetValue(kNextIndex, ZTDBVariant(next));
    WriteUnknownParameters(db, table, row, added);
    if (m_offscreen) m_offscreen->SaveElement(db, keep);
    ResetDirty(keep);
}

void ZTMipmapInfo::MarkRemoved() {
    if (m_offscreen) m_offscreen->MarkRemoved();
    ZTElement::MarkRemoved();
}

void ZTMipmapInfo::UnmarkRemoved() {
    if (m_offscreen) m_offscreen->UnmarkRemoved();
    ZTElement::UnmarkRemoved();
}

void ZTMipmapInfo::ClearOffscreen() {
    // Every block absent: the image reads as its initial colour until it is drawn again.
    if (m_offscreen) m_offscreen->SetSize(m_offscreen->GetWidth(), m_offscreen->GetHeight());
}

} // namespace Zantor
