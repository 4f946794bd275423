#pragma once
// Small pieces the layer renderer's files share: a holder of a critical section for one scope, the image
// of one mipmap level, origins scaled to a level, and the colour translation of a rectangle.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTCriticalSection.h"

namespace Zantor {

class ZTColorTranslation;
class ZTLayer;
class ZTMipmap;
class ZTVOffscreen;
class ZTVOffscreenAccessor;

class LayerLockHold {
public:
    explicit LayerLockHold(ZTCriticalSection& section) : m_section(section) { m_section.Enter(); }
    ~LayerLockHold() { m_section.Leave(); }
    LayerLockHold(const LayerLockHold&) = delete;
    LayerLockHold& operator=(const LayerLockHold&) = delete;

private:
    ZTCriticalSection& m_section;
};

// Empty outside the levels.
std::shared_ptr<ZTVOffscreen> MipmapLevelImage(const std::shared_ptr<ZTMipmap>& mipmap, int32_t level);
// Below 100 percent the point times scale / 100, halves away from zero; unchanged at 100 and above.
SPoint ScaledOrigin(const SPoint& point, double scalePercent);
// A linked layer (parameter 1800 or 1801) hidden by its link (parameter 2010).
bool IsLinkHidden(const std::shared_ptr<ZTLayer>& layer);
// The colour of every pixel of rect, through the open accessor.
void TranslateRectColors(ZTVOffscreenAccessor& target, const SRect& rect, ZTColorTranslation& translation);

} // namespace Zantor
