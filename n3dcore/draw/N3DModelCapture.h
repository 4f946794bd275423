#pragma once
// A thumbnail of a model file: the file is loaded into an object layer, its textures prepared, and the
// layer drawn into the process-wide offscreen OpenGL context by a capture scene manager, then read back
// into a new colour image.
#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include <Imath/ImathBox.h>

#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"
#include "n3dcore/N3DString.h"
#include "n3dcore/mesh/N3DTexture.h"

namespace Zantor {
class ZTOpenGLOffscreen;
class ZTVOffscreen;
}

namespace N3DCore {

class N3DObjectLayer;

struct N3DCaptureOptions {
    int32_t lighting = 1;
    int32_t outline = 0;
    int32_t grid = 0;
    int32_t wireframe = 0;
    int32_t edgeOverlay = 1;
    // 1: orbit by -pi/4 about the up axis, 2: by +pi/4, else no turn.
    int32_t turn = 1;
    Zantor::ZTRGBColor background{uint8_t(221), uint8_t(221), uint8_t(221)};
    int32_t limitSize = 1;
    // Above this mean extent the framing cube is made ten times smaller.
    double sizeLimit = 1000.0;
};

// Where the textures of captured models go when their last user lets go: they are kept (without their
// OpenGL objects, which belong to a context that may not outlive them) until the process ends.
class N3DTextureCache : public N3DTextureOwner {
public:
    N3DTextureCache() = default;
    N3DTextureCache(const N3DTextureCache&) = delete;
    N3DTextureCache& operator=(const N3DTextureCache&) = delete;
    ~N3DTextureCache() override;

    void TakeTexture(N3DTexture* texture) override;
    void ReturnTexture(N3DTexture* texture);
    void ReleaseAll();

    std::map<N3DString, N3DTexture*> byName;
    std::list<N3DTexture*> returned;
};

N3DTextureCache* GetTextureCache();

// The first reader that accepts the file: OBJ, then LWOB, LWO2 and LightWave scenes. Null when none does.
N3DObjectLayer* LoadModelFile(const Zantor::ZTString& path);

// Null for a size outside 1..512, a path that names nothing, a file no reader accepts, a model without a
// visible mesh, a model drawn nowhere in the picture or when no offscreen context can be had.
std::shared_ptr<Zantor::ZTVOffscreen> CaptureModelImage(const Zantor::ZTString& path, int width, int height,
                                                         const N3DCaptureOptions& options);

// The cube the capture frames for the model's bounds: of the bounds' mean extent (a tenth of it above the
// size limit when the limit is on) about their centre. False for empty bounds, bounds of no extent and
// bounds with infinite values.
bool GetCaptureFramingCube(const Imath::Box3f& bounds, const N3DCaptureOptions& options, Imath::Box3f& cube);

// Draws the layer into the offscreen context, which the caller has made current, and fills the image. False
// when the model has nothing visible to frame, or when the picture shows the background alone (faces turned
// away, a flat model seen edge on): a blank picture is no thumbnail. An eye that the framing puts inside a
// large model backs out of it first. The layer is back in the caller's hands afterwards.
bool RenderCapture(const std::shared_ptr<Zantor::ZTVOffscreen>& image, N3DObjectLayer* layer,
                   Zantor::ZTOpenGLOffscreen* offscreen, const N3DCaptureOptions& options);

} // namespace N3DCore
