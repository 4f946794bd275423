#pragma once
// The flattened picture of a canvas kept in its project file: one row of "CanvasPreview" per canvas with
// a PNG image and its pixel size, rewritten at every save and read when the project is opened.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/db/ZTElement.h"
#include "framework/foundation/ZTData.h"
#include "framework/raster/ZTVBlockDataLayout.h"
#include "framework/raster/ZTVInitColorData.h"

namespace Zantor {

class ZTCanvas;
class ZTDB;
class ZTDBTable;
class ZTProgress;
class ZTVOffscreen;

// A picture as encoded and the pixels it was encoded from: the same pixels encode to the same bytes, so a
// save whose picture did not change takes the bytes again.
struct ZTEncodedPreview {
    int32_t width = 0;
    int32_t height = 0;
    bool keepsAlpha = false;
    ZTVBlockDataLayout layout;
    ZTVInitColorData initColor;
    std::vector<uint8_t> present;  // per block
    std::vector<uint8_t> pixels;   // the present blocks' bytes in block order
    ZTData bytes;

    static std::shared_ptr<ZTEncodedPreview> Of(ZTVOffscreen& image, const ZTData& bytes);
    bool HoldsPixelsOf(ZTVOffscreen& image) const;
};

class ZTCanvasPreview : public ZTElement {
public:
    static constexpr uint32_t kImagePng = 1;

    ~ZTCanvasPreview() override;

    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    static std::shared_ptr<ZTCanvasPreview> Create(const std::shared_ptr<ZTCanvas>& canvas);
    static bool EncodeCanvasPreview(const std::shared_ptr<ZTCanvas>& canvas, int32_t& width, int32_t& height, ZTData& data);
    static void WriteFromCanvas(ZTDB& db, const std::shared_ptr<ZTCanvas>& canvas);
    // Without data the canvas's row of that kind is deleted: a canvas without a picture keeps none.
    static void WriteRecord(ZTDB& db, const std::shared_ptr<ZTCanvas>& canvas, uint32_t kind, int32_t width,
                            int32_t height, const ZTData& data);
    static bool FindRow(ZTDBTable& table, uint32_t canvasId, uint32_t kind, int64_t& rowId);
    // The PNG row of that canvas; true only when all four columns were delivered.
    static bool ReadRecord(ZTDB& db, uint32_t canvasId, int32_t& width, int32_t& height, ZTData& data);
    static bool ReadImageSize(ZTDB& db, uint32_t canvasId, int32_t& width, int32_t& height);
    static std::shared_ptr<ZTVOffscreen> ReadImage(ZTDB& db, uint32_t canvasId, const std::shared_ptr<ZTProgress>& progress);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }

private:
    using ZTElement::ZTElement;
    std::weak_ptr<ZTCanvasPreview> m_self;
};

} // namespace Zantor
