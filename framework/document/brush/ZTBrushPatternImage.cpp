/*
 * Keeps a brush picture as a full-size raster plus reduced levels and hands out the level that
 * suits a drawing size. Pixels arrive through SetImage, which builds the levels at once, or
 * through LoadMipmap, which reads them from the database by the id that ReadRecord stored. Create,
 * ReadRecord and CloneInto all construct through Make. The dab and ribbon getters differ just in
 * the reference length they hand to GetImageForSize, so the choice of level is made there.
 */
#include "framework/document/brush/ZTBrushPatternImage.h"

#include <algorithm>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
const ZTString kTable("BrushPatternImage");
const ZTString kMipmapTable("Mipmap");
const ZTString kUuid("Uuid");
const ZTString kName("Name");
const ZTString kMipmap("Mipmap");
} // namespace

ZTBrushPatternImage::~ZTBrushPatternImage() = default;

std::shared_ptr<ZTBrushPatternImage> ZTBrushPatternImage::Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                                               const std::shared_ptr<ZTElement>& owner,
                                                               uint32_t mainId) {
    std::shared_ptr<ZTBrushPatternImage> image(new ZTBrushPatternImage(ZTElementConstruction{scheme, owner, mainId}));
    // The self reference is weak, so GetSelf can hand out a shared pointer without the image
    // keeping itself alive.
    image->m_self = image;
    return image;
}

std::shared_ptr<ZTBrushPatternImage> ZTBrushPatternImage::Create(const std::shared_ptr<ZTElement>& owner) {
    return Make(SchemeInFile(owner, kTable), owner, 0);
}

std::shared_ptr<ZTElementScheme> ZTBrushPatternImage::DeclareTable(ZTElementSchemeArray& schemes) {
    auto mipmap = schemes.Find(kMipmapTable);
    if (!mipmap) mipmap = ZTMipmap::DeclareTable(schemes);
    auto scheme = schemes.FindOrAdd(kTable, 0);
    // Columns are added just to a scheme that has none, so a table that is already described keeps
    // its columns and a repeated call adds nothing.
    if (scheme->GetParameters().empty()) {
        scheme->SetOwnerKeys(3);
        scheme->AddParameter(kBrushNextIndex, 1, 6, 1, 0);
        scheme->AddParameter(kUuid, 4, 0, 1, 0);
        scheme->AddParameter(kName, 3, 0, 0, 0);
        scheme->AddLinkedParameter(kMipmap, mipmap, 4, 1, 0);
    }
    return scheme;
}

void ZTBrushPatternImage::WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next) {
    // The pattern style passes its change state where false stands here: this row has no later
    // edits to report.
    const bool added = WriteChainedRow(*this, db, table, keep, next, false, [&](ZTDBTableRow& row) {
        row.SetValue(kUuid, ZTDBVariant(m_uuid.GetBytes().data(), 16));
        row.SetValue(kName, ZTDBVariant(m_name));
        row.SetValue(kMipmap, ZTDBVariant(m_mipmapId));
    });
    // The levels follow only when this call added the image's own row. An image read without its
    // mipmap has no object to write, yet its row still carries the stored m_mipmapId.
    if (added && m_mipmap) m_mipmap->WriteRecord(db, keep);
}

std::shared_ptr<ZTBrushPatternImage> ZTBrushPatternImage::ReadRecord(ZTDB& db, ZTDBTable& table,
                                                                     const std::shared_ptr<ZTElementScheme>& scheme,
                                                                     const std::shared_ptr<ZTElement>& owner,
                                                                     uint32_t mainId, bool load, uint32_t& next) {
    ZTDBTableRow row;
    if (!FindLinkedElementRow(table, row, scheme, mainId, owner)) return nullptr;
    auto image = Make(scheme, owner, mainId);
    ZTData uuid;
    row.GetValue(kBrushNextIndex, ZTDBRecvVariant::Link(&next));
    row.GetValue(kUuid, &uuid);
    row.GetValue(kName, &image->m_name);
    row.GetValue(kMipmap, &image->m_mipmapId);
    image->ReadUnknownParameters(db, table, row, false);
    // A UUID of another length is a damaged row: the stored bytes are refused as the stream would.
    if (uuid.GetSize() != 16) throw ZTException(1, __FILE__, __LINE__, "");
    image->m_uuid = ZTUuid(uuid.GetBytes(), 16);
    if (load) image->LoadMipmap(db);
    return image;
}

std::shared_ptr<ZTBrushPatternImage> ZTBrushPatternImage::CloneInto(const std::shared_ptr<ZTElement>& owner,
                                                                    const ZTBrushPatternImage& source, bool keepId) {
    auto image = Make(SchemeInFile(owner, kTable), owner, keepId ? source.GetMainId() : 0);
    // The levels are rebuilt by SetImage instead of being copied. A source whose pixels are not
    // loaded gives a clone with UUID and name but no image, no mipmap and mipmap id 0.
    if (source.m_image) {
        auto pixels = ZTVOffscreen::CreateElement(owner);
        pixels->InitAs(*source.m_image);
        image->SetImage(pixels);
    }
    image->m_uuid = source.m_uuid;
    image->m_name = source.m_name;
    return image;
}

void ZTBrushPatternImage::SetImage(const std::shared_ptr<ZTVOffscreen>& image) {
    m_image = image;
    // Mipmap and id are dropped before the null test, so clearing the image leaves no link to the
    // former picture's levels.
    m_mipmap.reset();
    m_mipmapId = 0;
    if (!image) return;
    auto owner = GetParent();
    m_mipmap = ZTMipmap::Create(owner);
    // The base has to be in place first, because the smaller levels are computed from it.
    m_mipmap->ResetToBase(image);
    m_mipmap->BuildLevelsToQuarter(0, 0, true);
    m_mipmapId = m_mipmap->GetMainId();
}

bool ZTBrushPatternImage::Equals(const ZTBrushPatternImage& other) const {
    // Pixels are not compared, so two images with equal UUID and name count as the same even when
    // their contents differ.
    return m_uuid.IsEqual(other.m_uuid) && ZTString::IsEqual(m_name, other.m_name, 0);
}

void ZTBrushPatternImage::ClearChanged() {
    // Its levels keep their pixels: dropped blocks would not come back from the file, and the tip would
    // draw empty until the document is opened again.
}

void ZTBrushPatternImage::LoadMipmap(ZTDB& db) {
    if (m_mipmap) return;
    m_mipmap = ZTMipmap::ReadRecord(db, GetParent(), m_mipmapId);
    // A mipmap without levels stays in m_mipmap but yields no image, which is why the getters test
    // the level count as well as the pointer.
    if (!m_mipmap || m_mipmap->GetLevelCount() == 0) return;
    m_image = m_mipmap->GetBaseLevel();
    if (m_image)
        m_mipmap->UpdateLevelsInRect(m_mipmap->GetLevelCount() - 1, 0, m_image->GetBounds());
}

std::shared_ptr<ZTVOffscreen> ZTBrushPatternImage::GetImageForSize(double size, int32_t referenceSize, int32_t kind,
                                                                   double& scale) {
    if (!m_mipmap || m_mipmap->GetLevelCount() == 0 || kind == 0 || kind == 1) return m_image;
    // size is a radius, hence the doubling. Size 25 against a reference of 200 asks for 25 * 2 *
    // 100 / 200 = 25 percent; kind 3 asks for 12.5.
    double percent = size * 2.0 * 100.0 / double(referenceSize);
    if (kind == 3) percent *= 0.5;
    const int32_t level = m_mipmap->FindLevelForScale(percent);
    scale = MipmapLevelScale(level);
    return m_mipmap->GetLevel(level);
}

std::shared_ptr<ZTVOffscreen> ZTBrushPatternImage::GetImageForDabSize(double size, int32_t kind, double& scale) {
    // The longer side is the reference, matching PlotTipDab, which stretches the longer side of
    // the tip to twice the size.
    const int32_t reference = m_image ? std::max(m_image->GetWidth(), m_image->GetHeight()) : 0;
    return GetImageForSize(size, reference, kind, scale);
}

std::shared_ptr<ZTVOffscreen> ZTBrushPatternImage::GetImageForRibbon(double size, bool useWidth, int32_t kind,
                                                                     double& scale) {
    const int32_t reference = !m_image ? 0 : useWidth ? m_image->GetWidth() : m_image->GetHeight();
    return GetImageForSize(size, reference, kind, scale);
}

std::shared_ptr<ZTVOffscreen> ZTBrushPatternImage::GetImageForScale(double scale, double& levelScale) {
    if (!m_mipmap || m_mipmap->GetLevelCount() == 0) {
        // This getter reports percentages, so the full-size image is 100 here, whereas
        // GetImageForSize reports a factor.
        levelScale = 100.0;
        return m_image;
    }
    const int32_t level = m_mipmap->FindLevelForScale(scale);
    levelScale = MipmapLevelScalePercent(level);
    return m_mipmap->GetLevel(level);
}

} // namespace Zantor
