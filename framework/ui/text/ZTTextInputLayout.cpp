// Line layout of the plain text engine: the line-start table, break positions, lines of positions and the
// word and paragraph ranges.
#include <algorithm>
#include <cmath>

#include "framework/ui/text/ZTFontWork.h"
#include "framework/ui/text/ZTLineBreakRules.h"
#include "framework/ui/text/ZTTextInput.h"

namespace Zantor {

void ZTTextInput::Relayout() {
    const char16_t* units = GetDisplayUnits();
    const int32_t n = Text().GetLength();
    if (m_singleLine) {
        ResetLineTable();
        DeleteMeasuringCache();
        m_lineCount = 1;
        int32_t w = 0, h = 0;
        m_font.GetTextExtent(ZTString(units, n), 0, w, h);
        m_contentSize = SSize{w, h};
        return;
    }
    const int32_t W = GetLineExtent();
    if (W < 1) return;
    EnsureMeasuringCache();
    m_measuringCache->OpenPlatformFont();

    m_lineStarts[0] = 0;
    int32_t k = 1;
    int32_t p = 0;
    int32_t s = 0;
    double advance = 0.0;
    auto startLine = [&](int32_t at) {
        EnsureLineCapacity(k + 1);
        m_lineStarts[k++] = at;
        advance = 0.0;
        s = at;
    };
    while (p < n) {
        const char16_t u = units[p];
        if (IsSilentControlUnit(u)) {
            ++p;
            continue;
        }
        if (u == 0x0D && p + 1 < n && units[p + 1] == 0x0A) {
            p += 2;
            startLine(p);
            continue;
        }
        if (IsHardLineBreak(u)) {
            p += 1;
            startLine(p);
            continue;
        }
        const int32_t length = (IsSurrogateUnit(u) && p + 1 < n) ? 2 : 1;
        advance += m_measuringCache->MeasureUnits(units + p, length);
        const int32_t extent = int32_t(std::ceil(advance));
        if (extent <= W) {
            p += length;
            continue;
        }
        int32_t b = p - WrapBackoff(units, n, p, s);
        // A character wider than the area on its own stays on its line, with its marks: the layout always
        // advances.
        if (b <= s) {
            b = p + length;
            while (b < n && IsGraphemeContinuation(units, n, b)) ++b;
        }
        startLine(b);
        p = b;
    }
    m_lineCount = k;
    m_measuringCache->ClosePlatformFont();
    const int32_t height = k * m_linePitch;
    m_contentSize = IsVertical() ? SSize{height, W} : SSize{W, height};
}

int32_t ZTTextInput::GetLineOfPosition(int32_t position) const {
    // Line starts increase: the last line whose start is at or before the position.
    const int32_t* begin = m_lineStarts;
    const int32_t* end = m_lineStarts + m_lineCount;
    const int32_t* found = std::upper_bound(begin + 1, end, position);
    if (position < 0) return m_lineCount;
    if (found == end && position > Text().GetLength()) return m_lineCount;
    return int32_t(found - begin);
}

int32_t ZTTextInput::GetLineStart(int32_t line) const {
    if (line == m_lineCount + 1) return Text().GetLength();
    if (line < 1 || line > m_lineCount) return Text().GetLength();
    return m_lineStarts[line - 1];
}

void ZTTextInput::GetWordRange(SRange& out, int32_t position) const {
    const int32_t n = Text().GetLength();
    if (position >= n) {
        out = SRange{n, 0};
        return;
    }
    position = std::max(position, 0);
    const char16_t* u = Text().GetBuffer();
    const int32_t kind = GetCharacterClass(u[position]);
    if (kind == 0 || kind == 4 || kind == 12) {
        out = SRange{position, 1};
        return;
    }
    if (kind == 1) {
        if (u[position] == 0x0D && position + 1 < n && u[position + 1] == 0x0A) out = SRange{position, 2};
        else if (u[position] == 0x0A && position > 0 && u[position - 1] == 0x0D) out = SRange{position - 1, 2};
        else out = SRange{position, 1};
        return;
    }
    int32_t start = position, end = position + 1;
    while (start > 0 && GetCharacterClass(u[start - 1]) == kind) --start;
    while (end < n && GetCharacterClass(u[end]) == kind) ++end;
    out = SRange{start, end - start};
}

void ZTTextInput::GetParagraphRange(SRange& out, const SRange& range) const {
    const char16_t* u = Text().GetBuffer();
    const int32_t n = Text().GetLength();
    int32_t start = std::clamp(range.start, 0, n);
    // Back to just after the nearest break that ends at or before the start.
    int32_t from = start;
    while (from > 0 && !IsHardLineBreak(u[from - 1])) --from;
    // Forward to just after the first break at or after the range's last unit.
    int32_t last = std::clamp(range.start + std::max(range.length, 1) - 1, 0, n);
    int32_t to = last;
    while (to < n && !IsHardLineBreak(u[to])) ++to;
    if (to < n) to += (u[to] == 0x0D && to + 1 < n && u[to + 1] == 0x0A) ? 2 : 1;
    out = SRange{from, std::max(to - from, 0)};
}

} // namespace Zantor
