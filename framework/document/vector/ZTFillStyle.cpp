/*
 * Creates, copies, compares and stores the fill settings of an element. Objects come from Make,
 * through Create for a new style or ReadRecord for a stored one, and DeclareTable names the
 * columns that WriteRecord and ReadRecord share. The texture lives only in memory: bit 0 of its
 * flags decides whether copying, comparing and the getters for drawers take any notice of it.
 */
#include "framework/document/vector/ZTFillStyle.h"

#include <algorithm>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushStyleManager.h"

namespace Zantor {

namespace {
const ZTString kTable("FillStyle");
const ZTString kStyleFlag("StyleFlag");
const ZTString kAntiAlias("AntiAlias");
const ZTString kCompositeMode("CompositeMode");
const ZTString kTextureDensity("TextureDensity");
} // namespace

ZTFillStyle::~ZTFillStyle() = default;

std::shared_ptr<ZTFillStyle> ZTFillStyle::Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                               const std::shared_ptr<ZTElement>& owner, uint32_t mainId) {
    std::shared_ptr<ZTFillStyle> style(new ZTFillStyle(ZTElementConstruction{scheme, owner, mainId}));
    // GetSelf relies on this link, so styles have to be built here. It is weak because a shared
    // pointer to itself would keep the style alive for good.
    style->m_self = style;
    return style;
}

std::shared_ptr<ZTFillStyle> ZTFillStyle::Create(const std::shared_ptr<ZTElement>& owner) {
    return Make(SchemeInFile(owner, kTable), owner, 0);
}

std::shared_ptr<ZTFillStyle> ZTFillStyle::CreateCopy(const std::shared_ptr<ZTElement>& owner,
                                                     const ZTFillStyle& source, ZTBrushStyleManager& manager) {
    auto style = Create(owner);
    // GetSelf is not const, hence the cast. The answer decides whether the texture image can be
    // shared or has to be looked up through the manager.
    style->CopySettingsFrom(source, manager, IsSameFile(const_cast<ZTFillStyle&>(source).GetSelf(), style));
    return style;
}

std::shared_ptr<ZTElementScheme> ZTFillStyle::DeclareTable(ZTElementSchemeArray& schemes) {
    auto scheme = schemes.FindOrAdd(kTable, 0);
    // Columns are added only while the scheme has none, so a repeated call returns the same scheme
    // without declaring them twice.
    if (scheme->GetParameters().empty()) {
        scheme->SetOwnerKeys(3);
        scheme->AddParameter(kBrushNextIndex, 1, 6, 1, 0);
        scheme->AddParameter(kStyleFlag, 1, 0, 0, 0);
        scheme->AddParameter(kAntiAlias, 1, 0, 0, 0);
        scheme->AddParameter(kCompositeMode, 1, 0, 0, 0);
        scheme->AddParameter(kTextureDensity, 1, 0, 0, 0);
    }
    return scheme;
}

void ZTFillStyle::WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next) {
    WriteChainedRow(*this, db, table, keep, next, false, [&](ZTDBTableRow& row) {
        row.SetValue(kStyleFlag, ZTDBVariant(m_styleFlag));
        row.SetValue(kAntiAlias, ZTDBVariant(m_antiAlias));
        row.SetValue(kCompositeMode, ZTDBVariant(m_compositeMode));
        row.SetValue(kTextureDensity, ZTDBVariant(m_textureDensity));
    });
}

std::shared_ptr<ZTFillStyle> ZTFillStyle::ReadRecord(ZTDB& db, ZTDBTable& table,
                                                     const std::shared_ptr<ZTElementScheme>& scheme,
                                                     const std::shared_ptr<ZTElement>& owner, uint32_t mainId,
                                                     uint32_t& next) {
    ZTDBTableRow row;
    if (!FindLinkedElementRow(table, row, scheme, mainId, owner)) return nullptr;
    // The texture is not read, so its flags start at 0. With a stored density of 0.5,
    // GetTextureDensity gives 0.5 while GetSettings gives 0 until SetTexture supplies a texture
    // with bit 0 set.
    auto style = Make(scheme, owner, mainId);
    row.GetValue(kBrushNextIndex, ZTDBRecvVariant::Link(&next));
    row.GetValue(kStyleFlag, &style->m_styleFlag);
    row.GetValue(kAntiAlias, &style->m_antiAlias);
    row.GetValue(kCompositeMode, &style->m_compositeMode);
    row.GetValue(kTextureDensity, &style->m_textureDensity);
    style->ReadUnknownParameters(db, table, row, false);
    return style;
}

void ZTFillStyle::CopySettingsFrom(const ZTFillStyle& source, ZTBrushStyleManager& manager, bool sameFile) {
    m_styleFlag = source.m_styleFlag;
    m_antiAlias = source.m_antiAlias;
    m_compositeMode = source.m_compositeMode;
    if (source.m_texture.flags & 1) {
        auto image = source.m_texture.image;
        // Within one file both styles share the image. For another file the manager supplies its
        // own matching image, so the copy does not hold on to one from the source's file.
        if (image && !sameFile) image = manager.FindOrAddPatternImage(*image);
        m_texture = source.m_texture;
        // The assignment above also copied the source's image, so the chosen one must be put in
        // afterwards.
        m_texture.image = image;
    } else {
        m_texture.image.reset();
        // Mode, scale, offset and values keep their old contents. IsEqual and GetTexture ignore
        // them while bit 0 is clear.
        m_texture.flags = 0;
    }
}

bool ZTFillStyle::IsEqual(const ZTFillStyle& other) const {
    if (m_styleFlag != other.m_styleFlag || m_antiAlias != other.m_antiAlias || m_compositeMode != other.m_compositeMode)
        return false;
    // Two styles without a texture in use are equal whatever their other texture fields hold:
    // texture flags 2 and 4 match, as bit 0 is clear in both.
    if (!(m_texture.flags & 1)) return !(other.m_texture.flags & 1);
    const auto& a = m_texture;
    const auto& b = other.m_texture;
    // Equal flags also prove that the other texture is in use, since bit 0 is known to be set
    // here.
    if (a.flags != b.flags || a.mode != b.mode || a.scale != b.scale || a.offset != b.offset ||
        !std::equal(a.values, a.values + 4, b.values))
        return false;
    if (!a.image || !b.image) return !a.image && !b.image;
    // The pointer test spares the content comparison when both styles share one image.
    return a.image == b.image || a.image->Equals(*b.image);
}

SFillStyleSettings ZTFillStyle::GetSettings() const {
    SFillStyleSettings s;
    s.compositeMode = m_compositeMode;
    s.antiAlias = m_antiAlias;
    s.styleBit = (m_styleFlag & 1) != 0;
    s.textureDensity = (m_texture.flags & 1) ? m_textureDensity : 0.0;
    return s;
}

void ZTFillStyle::SetSettings(const SFillStyleSettings& settings) {
    m_compositeMode = settings.compositeMode;
    m_antiAlias = settings.antiAlias;
    // With flags 6, a true styleBit gives 7, and a later false gives 6 again.
    m_styleFlag = (m_styleFlag & ~1u) | (settings.styleBit ? 1u : 0u);
    m_textureDensity = settings.textureDensity;
}

void ZTFillStyle::GetTexture(SFillTextureSettings& out) const {
    if (m_texture.flags & 1) out = m_texture;
}

} // namespace Zantor
