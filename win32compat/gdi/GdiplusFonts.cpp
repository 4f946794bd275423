// GDI+ start-up and fonts.
#include <mutex>
#include <set>

#include "win32compat/gdi/GdiplusObjects.h"

namespace w32c {
namespace {

// Counts GDI+ as running while at least one start-up token is held, and creates, reads back and
// deletes fonts. GdiplusStartup adds a token to the shared set and GdiplusShutdown removes it;
// GdipCreateFontFromLogfontW asks GdiplusRunning before it makes a font. One mutex guards both the
// set and the token counter.
struct GdiplusState {
    std::mutex lock;
    std::set<ULONG_PTR> tokens;
    ULONG_PTR next = 1;
};

GdiplusState& State() {
    // Never deleted, so it stays usable while other static objects are destroyed.
    static auto* s = new GdiplusState;
    return *s;
}

} // namespace

bool GdiplusRunning() {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return !s.tokens.empty();
}

} // namespace w32c

using namespace w32c;

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*) {
    if (!token || !input) return InvalidParameter;
    if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    *token = s.next++;
    s.tokens.insert(*token);
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
    auto& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    // Erasing an unknown or already removed token changes nothing.
    s.tokens.erase(token);
}

GpStatus GdipCreateFontFromLogfontW(HDC dc, const LOGFONTW* logFont, GpFont** font) {
    if (!font || !logFont) return InvalidParameter;
    *font = nullptr;
    if (!GdiplusRunning()) return GdiplusNotInitialized;
    if (!dc) return InvalidParameter;
    // The font keeps the resolution, not the context.
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    if (dpi <= 0) return InvalidParameter;
    *font = new GpFont{*logFont, dpi};
    return Ok;
}

GpStatus GdipDeleteFont(GpFont* font) {
    if (!font) return InvalidParameter;
    delete font;
    return Ok;
}

GpStatus GdipGetLogFontW(GpFont* font, GpGraphics*, LOGFONTW* logFont) {
    if (!font || !logFont) return InvalidParameter;
    *logFont = font->logFont;
    return Ok;
}
