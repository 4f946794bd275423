#pragma once
// Mouse cursors behind the framework's cursor object (the system's shapes and cursors drawn from an
// image) and the audible beeps.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "win32compat/Windows.h"

namespace Zantor {
class ZTVOffscreen;
}

namespace Zantor::Legacy {

struct SLegacyCursor {
    int32_t owned = 0;  // 1 when the record made the cursor and destroys it
    HCURSOR handle = nullptr;
};

// Kinds 1 arrow, 2 I-beam, 3 cross, 4 wait, 5 no, 10 to 13 the four sizing shapes, 14 move.
bool IsSystemCursorKind(int32_t kind) noexcept;
// Null for any other kind.
SLegacyCursor* CreateSystemCursor(int32_t kind);
// A cursor of the system's cursor size from a part of an image, hot spot in image coordinates; a source
// larger than the cursor is narrowed around its centre. A record without handle when the bitmaps cannot
// be made; null when something threw.
SLegacyCursor* CreateImageCursor(const std::shared_ptr<ZTVOffscreen>& image, const SRect& source, const SPoint& hotSpot);
HCURSOR GetCursorHandle(const SLegacyCursor* cursor) noexcept;
void DestroyCursorRecord(SLegacyCursor* cursor);

// 1 information, 2 warning, 3 plain; other kinds are silent.
void Beep(int32_t kind);

} // namespace Zantor::Legacy
