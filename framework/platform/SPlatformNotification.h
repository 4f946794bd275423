#pragma once
// The per-message record the window procedure fills for a window or application callback. Word 0 is the
// kind and word 1 most often the answer; the later words follow the family's layout. Values that do not
// fit a 32-bit word (strings, the font, shared answers, pointers) live in their own fields, named after
// the word they stand at, so that the 64-bit build keeps every word position.
#include <cstdint>
#include <cstring>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/graphics/text/ZTFont.h"
#include "win32compat/Windows.h"

namespace Zantor::Legacy {

// The drag of a drop-target notification: the dragged data object.
struct SLegacyDrag {
    IDataObject* dataObject = nullptr;
};

struct SPlatformNotification {
    static constexpr int kWordCount = 40;

    int32_t words[kWordCount] = {};
    ZTString text;                          // word 2 (input method, board message)
    ZTString secondText;                    // word 11 (input-method clause list, board answer)
    ZTFont font;                            // word 20 (input-method composition font)
    std::shared_ptr<ZTString> tooltipText;  // words 8-9 (tooltip answer)
    HDC dc = nullptr;                       // word 1 (draw)
    void* object = nullptr;                 // draw: the window's record (word 17); drop target: the data object
    SLegacyDrag drag;                       // drop target: word 7

    int32_t Word(int i) const noexcept { return words[i]; }
    void SetWord(int i, int32_t v) noexcept { words[i] = v; }
    int64_t Word64(int i) const noexcept {
        int64_t v;
        std::memcpy(&v, &words[i], sizeof v);
        return v;
    }
    void SetWord64(int i, int64_t v) noexcept { std::memcpy(&words[i], &v, sizeof v); }
    double Real(int i) const noexcept {
        double v;
        std::memcpy(&v, &words[i], sizeof v);
        return v;
    }
    void SetReal(int i, double v) noexcept { std::memcpy(&words[i], &v, sizeof v); }
};

// Move-and-size word positions, shared by the window procedure and the accessors.
enum : int {
    kMoveShowState = 1,
    kMoveEdge = 2,
    kMoveChanged = 3,
    kMoveRect = 4,
    kMoveX = 8,
    kMoveY = 9,
    kMoveWidth = 10,
    kMoveHeight = 11,
};

// Input-method word positions.
enum : int {
    kImeRange = 32,
    kImeRect = 34,
};

// Gesture word positions.
enum : int {
    kGestureFlags = 1,
    kGestureBeginPoint = 2,
    kGesturePoint = 4,
    kGestureInertia = 6,
    kGestureBeginArgument = 8,
    kGestureArgument = 10,
    kGestureHandled = 12,
    kGestureModifiers = 13,
};

} // namespace Zantor::Legacy
