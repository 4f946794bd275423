#pragma once
// A pointer shape: one of the system's standard shapes, or a cursor drawn from part of an image with a
// hot spot. The platform record behind it comes through the platform function table.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SCursorImage.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTString;
class ZTVOffscreen;

namespace Legacy {
struct SLegacyCursor;
}

class ZTCursor {
public:
    // Kinds 1 arrow, 2 I-beam, 3 cross, 4 wait, 5 forbidden, 10 to 13 the sizing shapes, 14 move. Any
    // other kind gives a cursor without platform record.
    explicit ZTCursor(int32_t kind);
    // The platform makes it from the rectangle of the image; the variants are kept for platforms that
    // use them.
    ZTCursor(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect, const SPoint& hotSpot,
             const std::vector<SCursorImage>& variants);
    virtual ~ZTCursor();
    ZTCursor(const ZTCursor&) = delete;
    ZTCursor& operator=(const ZTCursor&) = delete;

    static bool IsStandardKind(int32_t kind) noexcept;
    static void GetClassName(ZTString& out);

    // Null without platform cursor.
    Legacy::SLegacyCursor* GetPlatformCursor() const noexcept { return m_platform; }
    // 0 for an image cursor.
    int32_t GetKind() const noexcept { return m_kind; }
    const std::vector<SCursorImage>& GetVariants() const noexcept { return m_variants; }

private:
    Legacy::SLegacyCursor* m_platform = nullptr;
    int32_t m_kind = 0;
    std::vector<SCursorImage> m_variants;
};

// Gives the resource reader its cursor maker; part of InstallResourceServices.
void InstallResourceCursorMaker();

} // namespace Zantor
