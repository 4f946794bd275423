#pragma once
// Comic frame folders as layer parameters: the frame-line mipmap (1100, an element of its own linked from
// "ComicFrameLineMipmap"), the frame line's colour type (1110), its preview colour type (1111) and the
// switch that draws it through the preview colour type (1112); the render hooks its Layer rows name by type
// number; the building of comic frame folders and the two entries of the plug-in layer table.
#include <cstdint>
#include <memory>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTProjectParameterFactory.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTBrushStyleManager;
class ZTCanvas;
class ZTMipmap;
class ZTVectorBalloon;
class ZTWrapLayer;

class ZTMaskLayerUtility : public ZTProjectParameterFactory {
public:
    explicit ZTMaskLayerUtility(uint32_t flag);

    // The two mask entries of the plug-in layer table: CreateMaskLayer, ApplyLayerMask.
    void RegisterLayerOperations(SLayerOperationTable* table) override;

    // A destination's own frame-line mipmap is reused only when absent parameters are removed.
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    // The columns only with write-all; the frame-line mipmap writes its own record either way.
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    // Installs the hooks the row's type numbers name; a frame folder read without a ruler range gets 0.
    // The frame line's stale reduced blocks make the same mask blocks stale when both have equal levels.
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    void InvalidateLayerCaches(std::shared_ptr<ZTLayer> layer) override;
    // False when the layer's special render is of type 10 or 11.
    bool IsLayerDrawable(std::shared_ptr<ZTLayer> layer) override;

private:
    uint32_t m_flag;
};

void RegisterMaskLayerUtility(uint32_t flag);

std::shared_ptr<ZTMipmap> GetComicFrameLineMipmap(const std::shared_ptr<ZTLayer>& layer);

// A folder (of the canvas, in no tree yet) whose mask is a frame's area and whose frame line has a mipmap
// of its own: images w x h at the channel bytes, thumbnails tw x th, an empty frame vector manager and
// the six hooks of a frame folder.
void CreateComicFrameFolder(std::shared_ptr<ZTLayer>& out, const std::shared_ptr<ZTCanvas>& canvas, int32_t width,
                            int32_t height, const SLayerColorType* colorType, int32_t channelBytes,
                            int32_t thumbnailWidth, int32_t thumbnailHeight,
                            const std::weak_ptr<ZTBrushStyleManager>& brushStyles);
// Special render 14 on a folder (12 on any layer) with frame vector data; withObject asks for an object.
bool IsComicFrameFolder(const std::shared_ptr<ZTLayer>& layer, bool withObject);
bool IsComicFrameLayer(const std::shared_ptr<ZTLayer>& layer, bool withObject);
// The frame's first object; null for another kind of object or layer.
ZTVectorBalloon* GetComicFrameBalloon(const std::shared_ptr<ZTLayer>& layer);
// The frame's objects from the balloon on, through the layer's placement, in canvas pixels.
SRect GetComicFrameBalloonBounds(const std::shared_ptr<ZTLayer>& layer);
// False without a frame-line mipmap; without parameter 1110 the type follows the frame line's image.
bool GetComicFrameColorType(const std::shared_ptr<ZTLayer>& layer, SLayerColorType* out);
bool GetComicFramePreviewColorType(const std::shared_ptr<ZTLayer>& layer, SPreviewRenderColorType* out);
uint32_t GetComicFrameUsePreviewColorType(const std::shared_ptr<ZTLayer>& layer);
void SetComicFrameColorType(const std::shared_ptr<ZTLayer>& layer, const SLayerColorType* type);
void SetComicFrameUsePreviewColorType(const std::shared_ptr<ZTLayer>& layer, uint32_t use);

// The plug-in entries. A new frame folder in the parent folder (appended for a negative index) with the
// canvas's size and a colour type {index, 1, 1}; null when the parent is no folder or the index is beyond
// its children. The caller releases the handle.
ZTWrapLayer* CreateMaskLayer(ZTWrapLayer* parent, int32_t index, const char16_t* name, int32_t nameLength,
                             int32_t folderFlag, int32_t colorTypeIndex);
// A frame folder's mask carried into its levels and thumbnails: nonzero; 0 for another layer.
int32_t ApplyLayerMask(ZTWrapLayer* handle);

} // namespace Zantor
