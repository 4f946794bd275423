#pragma once
// Text runs shared by GDI's and GDI+'s text calls (internal; the engine lock held).
#include <string>
#include <vector>

#include "win32compat/gdi/FontEngine.h"
#include "win32compat/gdi/GdiObjects.h"

namespace w32c {

// Draws a run whose reference point (by align, TA_* values) is (x, y) in canvas coordinates, inside areas;
// answers its advance. stroke > 0 strokes the outlines with a pen of that width; opacity scales coverage.
int DrawRun(const DrawTarget& t, const std::vector<RECT>& areas, RealizedFont& f, const std::vector<char32_t>& text,
            int x, int y, UINT align, COLORREF color, const COLORREF* background, RECT& touched, int stroke,
            int opacity);
// The sum of whole-pixel advances.
int Width(RealizedFont& f, const std::u16string& s);
// "&x" gives x (its index in mnemonic), "&&" gives "&".
std::u16string StripPrefixes(const std::u16string& s, int& mnemonic);
// Shortened to the width with "..." by the DT_*_ELLIPSIS flags in format.
std::u16string Ellipsize(RealizedFont& f, const std::u16string& line, int width, UINT format);
// Greedy lines of whole words that fit the width.
std::vector<std::u16string> BreakWords(RealizedFont& f, const std::u16string& line, int width);

} // namespace w32c
