#pragma once
// The drawing of image-material layers: the transformed image drawn into the blocks of the render
// offscreen or of a render mipmap level that are not up to date, from the image-mipmap level that covers
// the output scale, in parallel on private copies when several blocks are due; the black index that
// keeps reduced views of line art from being sampled where its lines turned grey; and the making of
// such layers from an image.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTCanvas;
class ZTLayer;
class ZTMipmap;
class ZTProgress;
class ZTResizableImageInfo;
class ZTVOffscreen;
class ZTVectorManager;

// The work of one parallel pass: the due blocks split into runs of consecutive blocks, and per run
// private copies of the source, the destination and the record, made inside the run's job and dropped
// once its blocks are copied back, so that the jobs share nothing they write and the copies alive at
// once are as many as the runs, not as the blocks.
class ResizableLayerBlockRenderer {
public:
    struct SParameter {
        int32_t useColorType = 0;
        // The canvas position of the destination's origin at full scale.
        int32_t originX = 0, originY = 0;
        SPoint sourceOffset{0, 0};
        double levelScale = 1.0;
        double scale = 1.0;
        int32_t limitSwitch = 0;
        SRect limit{0, 0, 0, 0};
        int32_t opacity = 256;
    };
    ~ResizableLayerBlockRenderer();

    // Splits the blocks into at most runCount runs of nearly equal length. seen: each block's change mark
    // (ZTVOffscreen::BlockDirtyMarkAt) taken before it was found not up to date.
    void SetBlocks(std::vector<SRect> due, std::vector<uint32_t> seen, int32_t runCount);
    int32_t GetRunCount() const { return int32_t(runStarts.empty() ? 0 : runStarts.size() - 1); }
    // The job of one run: its copies, then each of its blocks.
    void RenderRun(int32_t run, const std::shared_ptr<ZTVOffscreen>& source,
                   const std::shared_ptr<ZTVOffscreen>& destination,
                   const std::shared_ptr<ZTResizableImageInfo>& record,
                   const SParameter& parameter, const SPreviewRenderColorType& colorType);
    // One block of the run that holds it, on that run's copies.
    void RenderBlock(int32_t index, const SParameter& parameter, const SPreviewRenderColorType& colorType);
    // On the calling thread: the run's blocks into the destination, marked up to date unless a change
    // came after their marks were taken; its copies dropped.
    void CommitRun(int32_t run, ZTVOffscreen* destination);

    std::vector<SRect> blocks;
    std::vector<uint32_t> marks;  // one per block
    // Run r holds blocks [runStarts[r], runStarts[r + 1]).
    std::vector<int32_t> runStarts;
    std::vector<std::shared_ptr<ZTVOffscreen>> sources;
    std::vector<std::shared_ptr<ZTVOffscreen>> destinations;
    std::vector<std::shared_ptr<ZTResizableImageInfo>> records;

private:
    int32_t RunOf(int32_t index) const;
};

// Draws the blocks of rect of the destination that are not up to date. origin: the canvas position of
// the destination's pixel (0, 0) at full scale; scale: the destination's scale against the canvas.
void DrawResizableImage(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& destination,
                        const SRect& rect, int32_t originX, int32_t originY, double scale,
                        const std::shared_ptr<ZTResizableImageInfo>& record, const std::shared_ptr<ZTMipmap>& mipmap,
                        const std::shared_ptr<ZTVectorManager>& vectors, SPoint sourceOffset, bool useColorType,
                        int32_t limitSwitch, const SRect& limit, const std::shared_ptr<ZTProgress>& progress);
// The image-mipmap level to draw from at the output scale.
int32_t ChooseResizableSourceLevel(const std::shared_ptr<ZTMipmap>& mipmap,
                                   const std::shared_ptr<ZTResizableImageInfo>& record, double scale);
// The preview colour type when active, else a monochrome layer colour type; out unchanged otherwise.
void GetResizableRenderColorType(const std::shared_ptr<ZTLayer>& layer, bool& found, SPreviewRenderColorType& out);

// The two drawing hooks of image-material layers.
void ResizableDrawToRenderOffscreen(std::shared_ptr<ZTLayer> layer, SRect rect, std::shared_ptr<ZTProgress> progress);
void ResizableDrawToRenderMipmap(std::shared_ptr<ZTLayer> layer, SRect rect, int32_t level);
// The record's draw-upper-mipmap use kept in step with the layer's.
void SyncResizableDrawUpperMipmap(const std::shared_ptr<ZTLayer>& layer, int32_t use);

// Recomputes parameter 112 from the image mipmap, a link layer's image refilled from its source first.
void ComputeResizableBlackIndex(const std::shared_ptr<ZTLayer>& layer);
// The same from the image as it is (the step after a link's refill).
void MeasureResizableBlackIndex(const std::shared_ptr<ZTLayer>& layer);
// Grey pixels times factor at most the smaller of the black and the rest.
bool IsMostlyMonochromeImage(const std::shared_ptr<ZTVOffscreen>& image, double factor);
// Counts in 64 bits: an image of 50,000 x 50,000 pixels already passes 2^31.
void CountMonochromePixels(const std::shared_ptr<ZTVOffscreen>& image, int64_t& total, int64_t& black, int64_t& gray,
                           int64_t& rest);

// A new image-material layer in the canvas showing the image placed on the rectangle: a render
// offscreen of width x height (the canvas size), the record, the hooks, the image mipmap and the colour
// type. Null without a canvas or an image.
std::shared_ptr<ZTLayer> CreateResizableImageLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width,
                                                   int32_t height, const std::shared_ptr<ZTVOffscreen>& image,
                                                   const SRect& placement, int32_t tilingFlags,
                                                   int32_t thumbnailWidth, int32_t thumbnailHeight);
std::shared_ptr<ZTLayer> BuildResizableImageLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width,
                                                  int32_t height, const SLayerColorType& colorType,
                                                  int32_t channelBytes, int32_t imageWidth, int32_t imageHeight,
                                                  const SRect& placement, int32_t tilingFlags);
// The image-material layer a plug-in asks for from an image: the image at its own size from the canvas's
// origin. The two values and the pixel layout are the factory's; this form reads neither yet.
std::shared_ptr<ZTLayer> CreateImageMaterialLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                                  const std::shared_ptr<ZTVOffscreen>& image, double first,
                                                  double second, int32_t layout);
void CreateResizableImageMipmap(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& image);

} // namespace Zantor
