#pragma once
// Fill settings for vector fills and balloon bodies: style flags, anti-aliasing, composite mode and an
// optional texture with its density. Shared through the layer's ZTBrushStyleManager and stored as a row
// of "FillStyle" chained by "NextIndex"; the texture is not part of the row.
#include <cstdint>
#include <memory>

#include "framework/db/ZTElement.h"

namespace Zantor {

class ZTBrushPatternImage;
class ZTBrushStyleManager;
class ZTDB;
class ZTDBTable;

struct SFillTextureSettings {
    std::shared_ptr<ZTBrushPatternImage> image;
    // Bit 0: texture in use.
    uint32_t flags = 0;
    int32_t mode = 0;
    double scale = 1.0;
    double offset = 0.0;
    int32_t values[4] = {0, 0, 0, 0};
};

// What the drawers exchange with a fill style.
struct SFillStyleSettings {
    int32_t compositeMode = 0;
    int32_t antiAlias = 0;
    bool styleBit = false;
    double textureDensity = 0.0;
};

class ZTFillStyle : public ZTElement {
public:
    ~ZTFillStyle() override;

    static std::shared_ptr<ZTFillStyle> Create(const std::shared_ptr<ZTElement>& owner);
    static std::shared_ptr<ZTFillStyle> CreateCopy(const std::shared_ptr<ZTElement>& owner, const ZTFillStyle& source,
                                                   ZTBrushStyleManager& manager);
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    // Settings are written for a fresh row only; later writes just move the style within its chain.
    void WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next);
    // Null if the table lacks that row; next is then left untouched.
    static std::shared_ptr<ZTFillStyle> ReadRecord(ZTDB& db, ZTDBTable& table,
                                                   const std::shared_ptr<ZTElementScheme>& scheme,
                                                   const std::shared_ptr<ZTElement>& owner, uint32_t mainId,
                                                   uint32_t& next);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

    // Density stays behind: each copy has its own.
    void CopySettingsFrom(const ZTFillStyle& source, ZTBrushStyleManager& manager, bool sameFile);
    // The density takes no part.
    bool IsEqual(const ZTFillStyle& other) const;
    bool Equals(const ZTFillStyle& other) const { return IsEqual(other); }
    // The density only while the texture is in use, else 0.
    SFillStyleSettings GetSettings() const;
    // Bit 0 of the style flags from styleBit; its other bits stay.
    void SetSettings(const SFillStyleSettings& settings);
    // Leaves out unchanged unless the texture is in use.
    void GetTexture(SFillTextureSettings& out) const;
    void SetTexture(const SFillTextureSettings& texture) { m_texture = texture; }

    uint32_t GetStyleFlag() const { return m_styleFlag; }
    void SetStyleFlag(uint32_t flag) { m_styleFlag = flag; }
    int32_t GetAntiAlias() const { return m_antiAlias; }
    int32_t GetCompositeMode() const { return m_compositeMode; }
    double GetTextureDensity() const { return m_textureDensity; }
    const SFillTextureSettings& Texture() const { return m_texture; }

private:
    using ZTElement::ZTElement;
    static std::shared_ptr<ZTFillStyle> Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                             const std::shared_ptr<ZTElement>& owner, uint32_t mainId);

    std::weak_ptr<ZTFillStyle> m_self;
    uint32_t m_styleFlag = 0;
    int32_t m_antiAlias = 2;
    int32_t m_compositeMode = 0;
    SFillTextureSettings m_texture;
    double m_textureDensity = 1.0;
};

} // namespace Zantor
