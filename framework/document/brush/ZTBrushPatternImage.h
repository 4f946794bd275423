#pragma once
// A brush tip or texture image together with its mipmap, UUID and name; stored as a row of
// "BrushPatternImage" linking its "Mipmap" row. Once stored, its row is not rewritten.
#include <cstdint>
#include <memory>

#include "framework/db/ZTElement.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;
class ZTMipmap;
class ZTVOffscreen;

class ZTBrushPatternImage : public ZTElement {
public:
    ~ZTBrushPatternImage() override;

    static std::shared_ptr<ZTBrushPatternImage> Create(const std::shared_ptr<ZTElement>& owner);
    // Declares "Mipmap" first when the file has no such table.
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    void WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next);
    // Null if the table lacks that row; next is then left untouched. load: the mipmap is read too.
    static std::shared_ptr<ZTBrushPatternImage> ReadRecord(ZTDB& db, ZTDBTable& table,
                                                           const std::shared_ptr<ZTElementScheme>& scheme,
                                                           const std::shared_ptr<ZTElement>& owner, uint32_t mainId,
                                                           bool load, uint32_t& next);
    // Copies the pixels into the owner's file, with a fresh mipmap whose levels stop at quarter size.
    static std::shared_ptr<ZTBrushPatternImage> CloneInto(const std::shared_ptr<ZTElement>& owner,
                                                          const ZTBrushPatternImage& source, bool keepId);
    // Same UUID and, case-sensitively, the same name.
    bool Equals(const ZTBrushPatternImage& other) const;
    // Nothing to reset: the record is written once, and the pixels stay.
    void ClearChanged();

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

    void LoadMipmap(ZTDB& db);
    // Kinds 0 and 1, or no mipmap: the full-size image, scale untouched. Otherwise the level whose scale
    // covers the dab diameter as a percentage of referenceSize (halved for kind 3), and its factor.
    std::shared_ptr<ZTVOffscreen> GetImageForSize(double size, int32_t referenceSize, int32_t kind, double& scale);
    std::shared_ptr<ZTVOffscreen> GetImageForDabSize(double size, int32_t kind, double& scale);
    std::shared_ptr<ZTVOffscreen> GetImageForRibbon(double size, bool useWidth, int32_t kind, double& scale);
    // The level matching a percentage scale, plus that level's own percentage; no mipmap gives the image and 100.
    std::shared_ptr<ZTVOffscreen> GetImageForScale(double scale, double& levelScale);

    // Makes the new image the full-size level of a fresh mipmap whose levels stop at quarter size.
    void SetImage(const std::shared_ptr<ZTVOffscreen>& image);
    const std::shared_ptr<ZTVOffscreen>& GetImage() const { return m_image; }
    const std::shared_ptr<ZTMipmap>& GetMipmap() const { return m_mipmap; }
    uint32_t GetMipmapId() const { return m_mipmapId; }
    const ZTUuid& GetUuid() const { return m_uuid; }
    void SetUuid(const ZTUuid& uuid) { m_uuid = uuid; }
    const ZTString& GetName() const { return m_name; }
    void SetName(const ZTString& name) { m_name = name; }

private:
    using ZTElement::ZTElement;
    static std::shared_ptr<ZTBrushPatternImage> Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                                     const std::shared_ptr<ZTElement>& owner, uint32_t mainId);

    std::weak_ptr<ZTBrushPatternImage> m_self;
    std::shared_ptr<ZTVOffscreen> m_image;
    std::shared_ptr<ZTMipmap> m_mipmap;
    uint32_t m_mipmapId = 0;
    ZTUuid m_uuid;
    ZTString m_name;
};

} // namespace Zantor
