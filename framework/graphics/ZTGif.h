#pragma once
// The first image of a GIF file through giflib, placed on the logical screen. Not made by the factory:
// callers create a ZTGif and its parameter for "gif" files (IsGifExtension) and drive it like the read
// core does. GIF files are never written.
#include <cstdint>

#include "framework/graphics/ZTImageFile.h"

namespace Zantor {

class ZTGifParameter : public ZTImageFileParameter {
public:
    ZTGifParameter() : ZTImageFileParameter(false) {}
    ~ZTGifParameter() override;
};

class ZTGif : public ZTImageFile {
public:
    bool CanWriteChannelOrder(int32_t order) const override {
        return order == 16 || order == 17 || order == 32 || order == 33;
    }
    bool CanWriteDepth(int32_t bytesPerChannel) const override { return bytesPerChannel == 1 || bytesPerChannel == 2; }
    bool Supports1Bit() const override { return true; }
    ZTImageFileParameter* CreateParameter() const override;
    // One step a row of the first image.
    int32_t ProgressSteps(const ZTImageFileParameter* parameter) const override;
    // The logical screen as order 33 at 72 dots per inch, read up to the first image's descriptor, from the
    // stream's current position, which is put back. False for a parameter of another class.
    bool ReadHeader(ZTImageFileParameter& parameter) override;
    // The first image only, opaque, at its place on the screen and cut at the screen's edges; indexes past
    // the colour table give black; the rest of the screen keeps the target's content. False when cancelled.
    bool Read(ZTImageFileParameter& parameter) override;
    // Nothing writes GIF: false.
    bool Write(ZTImageFileParameter& parameter) override;
};

// "gif", case folded.
bool IsGifExtension(const ZTString& extension);

} // namespace Zantor
