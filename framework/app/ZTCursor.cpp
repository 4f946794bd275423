#include "framework/app/ZTCursor.h"

#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

ZTCursor::ZTCursor(int32_t kind) : m_kind(kind) {
    if (IsStandardKind(kind)) m_platform = RequirePlatformService(GetPlatformServices().createStandardCursor)(kind);
}

ZTCursor::ZTCursor(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect, const SPoint& hotSpot,
                   const std::vector<SCursorImage>& variants)
    : m_variants(variants) {
    m_platform = RequirePlatformService(GetPlatformServices().createImageCursor)(image, rect, hotSpot);
}

ZTCursor::~ZTCursor() {
    if (m_platform && GetPlatformServices().destroyCursor) GetPlatformServices().destroyCursor(m_platform);
}

bool ZTCursor::IsStandardKind(int32_t kind) noexcept { return (kind >= 1 && kind <= 5) || (kind >= 10 && kind <= 14); }

void ZTCursor::GetClassName(ZTString& out) { out = ZTString("ZTCursor"); }

namespace {

std::shared_ptr<ZTCursor> MakeResourceCursor(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect,
                                             const SPoint& hotSpot, const std::vector<SCursorImage>& variants) {
    return std::make_shared<ZTCursor>(image, rect, hotSpot, variants);
}

} // namespace

void InstallResourceCursorMaker() { SetResourceCursorMaker(&MakeResourceCursor); }

} // namespace Zantor
