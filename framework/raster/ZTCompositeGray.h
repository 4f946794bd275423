#pragma once
// The gray compositing engine: a source mask or gray image onto a destination that holds an alpha plane
// only (order 1) or a gray and an alpha plane (order 17), one byte a channel, one rectangle of a block
// pair at a time. Callers fill it per piece: Setup, SetDestinationPlanes, SetSourcePlanes, SetSize,
// SetColor when a colour is given, Run.
#include <cstdint>

namespace Zantor {

class ZTVOffscreen;
class ZTVOffscreenAccessor;

class ZTCompositeGray {
public:
    ZTCompositeGray() = default;
    virtual ~ZTCompositeGray() = default;

    void Setup(const ZTVOffscreen* destination, const ZTVOffscreen* source, int32_t opacity, int32_t mode,
               int32_t lockAlpha);
    // A full-scale channel value; the gray drawn instead of the source's gray plane.
    void SetColor(uint32_t channel32);
    template <class Channel>
    void SetColor(const Channel& channel) {
        SetColor(uint32_t(channel.Get32()));
    }
    // Plane pointers and row strides at the accessor's current pixel (null where it has none).
    void SetSourcePlanes(const ZTVOffscreenAccessor& source);
    void SetDestinationPlanes(const ZTVOffscreenAccessor& destination);
    void SetSize(int32_t width, int32_t height) {
        this->width = width;
        this->height = height;
    }
    void Run();

    uint8_t* sourceGray = nullptr;
    uint8_t* sourceAlpha = nullptr;
    uint8_t* destinationGray = nullptr;
    uint8_t* destinationAlpha = nullptr;
    int32_t width = 0, height = 0;
    int32_t mode = 0;
    int32_t opacity = 256;
    int32_t writeDestinationAlpha = 1;
    uint32_t color = 0;
    int32_t colorSet = 0;
    int32_t sourceOrder = 33, destinationOrder = 33;
    int32_t sourceChannelBytes = 1, destinationChannelBytes = 1;
    int32_t destinationOneBit = 0;
    int32_t sourceGrayStride = 0, sourceAlphaStride = 0, destinationGrayStride = 0, destinationAlphaStride = 0;
};

} // namespace Zantor
