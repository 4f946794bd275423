#pragma once
// The settings of a monochrome fill layer and their stored form "MonochromeSetting".
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTData;

class ZTMonochromeFillInfo {
public:
    ZTMonochromeFillInfo() { color.SetRGB8(255, 255, 255); }
    ZTMonochromeFillInfo(const ZTMonochromeFillInfo&) = delete;
    ZTMonochromeFillInfo& operator=(const ZTMonochromeFillInfo&) = delete;
    virtual ~ZTMonochromeFillInfo() = default;

    void AssignMonochromeFillInfo(const ZTMonochromeFillInfo& source);
    ZTRGBColor GetColor() const { return color; }
    void SetColor(const ZTRGBColor& value) { color = value; }

    ZTRGBColor color;
    // Non-zero: the layer takes the main drawing colour instead of color.
    int32_t useDrawColor = 0;
};

std::shared_ptr<ZTMonochromeFillInfo> CreateMonochromeFillInfo();
std::shared_ptr<ZTMonochromeFillInfo> CloneMonochromeFillInfo(const ZTMonochromeFillInfo& source);
// Unknown versions and tags read as black. A form shorter than its fields throws ZTException code 1.
std::shared_ptr<ZTMonochromeFillInfo> ReadMonochromeFillInfo(const ZTData& data);
std::shared_ptr<ZTData> WriteMonochromeFillInfo(const ZTMonochromeFillInfo& info);

} // namespace Zantor
