/*
 * Holds the record in memory between reading and writing its row. Objects come from Create or
 * ReadRecord, which set m_self; GetSelf depends on it. The links to the layer and to the picture
 * source are weak, so a thumbnail keeps neither alive, while the image is held by a shared
 * pointer. The methods defined in the .cpp that change settings take m_lock, but the accessors
 * written inline here do not.
 */
#pragma once
// The stored settings of a layer's thumbnail pictures: one row of "LayerThumbnail" with the counters that
// say which cells of its 512 x 512 image are stale, the colours and colour types they were drawn with,
// and the link to the image. Drawing the pictures belongs to the layer kinds.
#include <cstdint>
#include <memory>

#include "framework/db/ZTElement.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTCriticalSection.h"

namespace Zantor {

class ZTDB;
class ZTLayer;
class ZTMipmap;
class ZTVOffscreen;

class ZTThumbnail : public ZTElement {
public:
    // Seven sizes in two variants. The initialiser of m_counters and the size-name arithmetic in
    // the .cpp depend on this number.
    static constexpr int32_t kCellCount = 14;
    static constexpr int32_t kImageEdge = 512;

    ~ZTThumbnail() override;

    static std::shared_ptr<ZTThumbnail> Create(const std::shared_ptr<ZTLayer>& layer);
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    static std::shared_ptr<ZTThumbnail> ReadRecord(ZTDB& db, const std::shared_ptr<ZTLayer>& layer, uint32_t mainId);
    void WriteRecord(ZTDB& db, bool keep);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

    void AttachSource(const std::shared_ptr<ZTMipmap>& mipmap, const std::shared_ptr<ZTLayer>& layer);
    void SetSourceMipmap(const std::shared_ptr<ZTMipmap>& mipmap, const std::shared_ptr<ZTLayer>& layer);
    void SetSourceOffscreen(const std::shared_ptr<ZTVOffscreen>& offscreen, const std::shared_ptr<ZTLayer>& layer);
    // Null once the mipmap is gone, and also while the source is an offscreen.
    std::shared_ptr<ZTMipmap> GetSourceMipmap() const { return m_sourceMipmap.lock(); }
    void SetImage(const std::shared_ptr<ZTVOffscreen>& image);
    std::shared_ptr<ZTVOffscreen> GetImage() const { return m_image; }
    void ClearImage();

    void SetCanvasSize(int32_t width, int32_t height);
    void GetCanvasSize(int32_t& width, int32_t& height) const;
    void SetMainColor(const ZTRGBColor& color);
    void SetSubColor(const ZTRGBColor& color);
    void SetUseDrawColor(uint32_t on);
    void SetColorType(const SLayerColorType& type);
    void SetPreviewColorType(const SPreviewColorRecord& record);
    // Takes no lock and leaves the counters alone, so a new mode doesn't by itself make the
    // pictures stale.
    void SetFixMode(int32_t mode) { m_fixMode = mode; }
    void ClearFixMode() { m_fixMode = -1; }
    void RequestRefresh();
    void SetDrawEnabled(bool on) { m_drawEnabled = on ? 1 : 0; }
    static int32_t GetMinimumEdge() { return 24; }
    static double GetMinimumAspect() { return 0.5; }

    int32_t GetFixMode() const { return m_fixMode; }
    bool GetDrawEnabled() const { return m_drawEnabled != 0; }
    // The index isn't checked: cell must be 0 to 13, with the second variant starting at 7.
    int32_t GetCounter(int32_t cell) const { return m_counters[cell]; }
    // Returns a reference to the member, so a later SetMainColor shows through it; copy the colour
    // to keep it.
    const ZTRGBColor& GetMainColor() const { return m_main; }
    const ZTRGBColor& GetSubColor() const { return m_sub; }
    uint32_t GetUseDrawColor() const { return m_useDrawColor; }
    const SLayerColorType& GetColorType() const { return m_colorType; }
    const SPreviewColorRecord& GetPreviewColorType() const { return m_preview; }

private:
    using ZTElement::ZTElement;
    // The caller must hold m_lock.
    void MarkAllStale();

    std::weak_ptr<ZTThumbnail> m_self;
    // Mutable so that the const GetCanvasSize can take it.
    mutable ZTCriticalSection m_lock;
    std::weak_ptr<ZTLayer> m_layer;
    // Each source setter clears the other link, so at most one of these two is in use.
    std::weak_ptr<ZTVOffscreen> m_sourceOffscreen;
    std::weak_ptr<ZTMipmap> m_sourceMipmap;
    int32_t m_canvasWidth = 0;
    int32_t m_canvasHeight = 0;
    // -1 is the state ClearFixMode returns to.
    int32_t m_fixMode = -1;
    SLayerColorType m_colorType;
    SPreviewColorRecord m_preview;
    uint32_t m_useDrawColor = 0;
    ZTRGBColor m_main;
    ZTRGBColor m_sub;
    std::shared_ptr<ZTVOffscreen> m_image;
    // Cells start at 1, which is also where NextCounter wraps to and what ReadRecord gives a cell
    // that its row lacks.
    int32_t m_counters[kCellCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t m_drewAspect[2] = {1, 1};
    int32_t m_drewMode = 0;
    // Not part of the stored row, so a thumbnail read back starts enabled.
    int32_t m_drawEnabled = 1;
};

} // namespace Zantor
