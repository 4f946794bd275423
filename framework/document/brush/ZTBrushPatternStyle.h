#pragma once
// A brush's tip images in order, the rule choosing which image a dab gets, and the rules that
// reverse it; stored as a row of "BrushPatternStyle" naming its images by MainId.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/db/ZTElement.h"
#include "framework/document/brush/ZTVectorDraw.h"

namespace Zantor {

class ZTBrushPatternImage;
class ZTBrushStyleManager;
class ZTDB;
class ZTDBTable;
class ZTVOffscreen;

// Selection works on the stroke's random state: its seed, dab counter and shuffled order.
using SBrushPatternState = SBrushRandomState;

class ZTBrushPatternStyle : public ZTElement {
public:
    ~ZTBrushPatternStyle() override;

    static std::shared_ptr<ZTBrushPatternStyle> Create(const std::shared_ptr<ZTElement>& owner);
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    void WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next);
    // Null if the table lacks that row; next is then left untouched. Images resolve through the
    // manager's list; an unknown one leaves a null entry.
    static std::shared_ptr<ZTBrushPatternStyle> ReadRecord(ZTDB& db, ZTDBTable& table,
                                                           const std::shared_ptr<ZTElementScheme>& scheme,
                                                           const std::shared_ptr<ZTElement>& owner, uint32_t mainId,
                                                           ZTBrushStyleManager& manager, uint32_t& next);
    static std::shared_ptr<ZTBrushPatternStyle> CloneInto(const std::shared_ptr<ZTElement>& owner,
                                                          const ZTBrushPatternStyle& source, bool keepId,
                                                          ZTBrushStyleManager& manager);
    bool Equals(const ZTBrushPatternStyle& other) const;
    void ClearChanged() { m_changes = 0; }

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

    // The image of the next dab, empty when the selection has ended (end set).
    std::shared_ptr<ZTBrushPatternImage> SelectImage(SBrushPatternState& state, bool advance, int32_t& horizontal,
                                                     int32_t& vertical, int32_t& end) const;
    void MakeShuffledOrder(SBrushPatternState& state) const;
    int32_t GetImageCount() const { return int32_t(m_images.size()); }
    // No image with gray or colour channels.
    bool IsAlphaOnly() const;

    void SetImages(const std::vector<std::shared_ptr<ZTBrushPatternImage>>& images);
    const std::vector<std::shared_ptr<ZTBrushPatternImage>>& GetImages() const { return m_images; }
    // An image link that found no image when the style was read.
    bool HasUnreadImages() const;
    void SetOrder(int32_t orderType, int32_t reverse);
    int32_t GetOrderType() const { return m_orderType; }
    int32_t GetReverse() const { return m_reverse; }
    int32_t GetChangeCount() const { return m_changes; }

    // The stored "ImageIndex": count MainIds of 4 bytes; a count below 0 or beyond the blob throws
    // ZTException code 1 before anything is read.
    static std::vector<uint32_t> ParseImageIndex(int64_t count, const ZTData& blob);

private:
    using ZTElement::ZTElement;
    static std::shared_ptr<ZTBrushPatternStyle> Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                                     const std::shared_ptr<ZTElement>& owner, uint32_t mainId);

    std::weak_ptr<ZTBrushPatternStyle> m_self;
    std::vector<std::shared_ptr<ZTBrushPatternImage>> m_images;
    // Per image, the stored id that found no image (0 for one read): written back in its place until the
    // images are set again.
    std::vector<uint32_t> m_unreadImages;
    int32_t m_orderType = 0;
    int32_t m_reverse = 0;
    int32_t m_changes = 0;
};

} // namespace Zantor
