/*
 * Keeps the rectangles of the whole text after the first question about them and answers later
 * range queries by copying out a slice. Both setters hand the change to the wrapped layout and
 * then empty the store, so the next query fills it again. Drawing reads the same kept bounds to
 * leave out units beyond the clip, so one call may reach the wrapped layout as several shorter
 * runs.
 */
#include "framework/document/text/ZTTextLayoutCache.h"

#include <utility>

#include "framework/graphics/context/ZTGraphicContext.h"

namespace Zantor {

namespace {

// The entries of the range that lie in the list.
std::vector<SRect> Slice(const std::vector<SRect>& list, SRange range) {
    // Cuts the range in place first, so the iterators stay inside the list: {3, 4} on five entries
    // becomes {3, 2}.
    if (!range.Intersect(SRange{0, int32_t(list.size())})) return {};
    return std::vector<SRect>(list.begin() + range.start, list.begin() + range.start + range.length);
}

} // namespace

ZTTextLayoutCache::ZTTextLayoutCache(std::shared_ptr<ZTTextLayout> layout) : m_layout(std::move(layout)) {}

std::shared_ptr<ZTTextLayoutCache> CreateTextLayoutCache(std::shared_ptr<ZTTextLayout> layout) {
    return std::make_shared<ZTTextLayoutCache>(std::move(layout));
}

void ZTTextLayoutCache::Release() {
    m_bounds.reset();
    m_cells.reset();
}

void ZTTextLayoutCache::SetAttributedString(std::shared_ptr<ZTAttributedString> string) {
    m_layout->SetAttributedString(std::move(string));
    Release();
}

void ZTTextLayoutCache::SetDrawRect(const SRect& rect) {
    m_layout->SetDrawRect(rect);
    Release();
}

std::vector<SRect> ZTTextLayoutCache::GetCharacterBounds(SRange range) {
    if (!m_bounds) {
        const auto string = GetAttributedString();
        m_bounds = std::make_shared<std::vector<SRect>>(
            m_layout->GetCharacterBounds(SRange{0, string ? string->GetLength() : 0}));
    }
    return Slice(*m_bounds, range);
}

std::vector<SRect> ZTTextLayoutCache::GetCharacterCells(SRange range) {
    if (!m_cells) {
        const auto string = GetAttributedString();
        m_cells = std::make_shared<std::vector<SRect>>(
            m_layout->GetCharacterCells(SRange{0, string ? string->GetLength() : 0}));
    }
    return Slice(*m_cells, range);
}

void ZTTextLayoutCache::Draw(ZTGraphicContext& context, SPoint origin, SRange range) {
    const auto string = GetAttributedString();
    // Cut before the bounds are fetched, so that rects[i] belongs to unit range.start + i.
    if (!range.Intersect(SRange{0, string ? string->GetLength() : 0})) return;
    const auto rects = GetCharacterBounds(range);
    // The clip is kept relative to the context's origin, as the pen positions are: only the layout's
    // own origin separates it from the layout's space.
    const SRect c = context.GetClipRect();
    // In 64 bits, since a clip edge less a negative origin could pass the 32-bit limit.
    const int64_t left = int64_t(c.left) - origin.x, right = int64_t(c.right) - origin.x;
    const int64_t top = int64_t(c.top) - origin.y, bottom = int64_t(c.bottom) - origin.y;
    // Applied to every rectangle as it stands, empty ones included.
    const auto visible = [&](const SRect& r) { return r.left < right && r.right > left && r.top < bottom && r.bottom > top; };
    const int32_t n = int32_t(rects.size());
    for (int32_t i = 0; i < n;) {
        while (i < n && !visible(rects[size_t(i)])) ++i;
        const int32_t a = i;
        while (i < n && visible(rects[size_t(i)])) ++i;
        // From start 10, visibility 0, 1, 1, 0, 1 gives the runs {11, 2} and {14, 1}; the step
        // after a run skips the unit that ended it, already found hidden.
        if (i > a) m_layout->Draw(context, origin, SRange{range.start + a, i - a});
        ++i;
    }
}

} // namespace Zantor
