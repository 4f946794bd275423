#pragma once
// Decorator wrapping each main layout: it holds bounds and cells for the entire text, so range queries
// only cost a copy, and it draws just the character runs that intersect the context's clip.
#include <memory>
#include <vector>

#include "framework/document/text/ZTTextLayout.h"

namespace Zantor {

class ZTTextLayoutCache : public ZTTextLayout {
public:
    explicit ZTTextLayoutCache(std::shared_ptr<ZTTextLayout> layout);

    ZTEncyclopedia GetParameters() const override { return m_layout->GetParameters(); }
    void SetAttributedString(std::shared_ptr<ZTAttributedString> string) override;
    std::shared_ptr<ZTAttributedString> GetAttributedString() const override { return m_layout->GetAttributedString(); }
    void SetDrawRect(const SRect& rect) override;
    SRect GetDrawRect() const override { return m_layout->GetDrawRect(); }
    std::vector<SRect> GetCharacterBounds(SRange range) override;
    std::vector<SRect> GetCharacterCells(SRange range) override;
    std::vector<SRect> GetRangeRects(SRange range) override { return m_layout->GetRangeRects(range); }
    SRect GetCaretRect(int32_t index, std::shared_ptr<ZTAttributedString> caret) override {
        return m_layout->GetCaretRect(index, std::move(caret));
    }
    std::vector<SRange> GetLineRanges() override { return m_layout->GetLineRanges(); }
    void Draw(ZTGraphicContext& context, SPoint origin, SRange range) override;

    // Forgets the kept rectangles.
    void Release();
    // The wrapped layout. Changing its string or rectangle directly makes the cache stale.
    std::shared_ptr<ZTTextLayout> GetLayout() const { return m_layout; }

private:
    std::shared_ptr<ZTTextLayout> m_layout;
    std::shared_ptr<std::vector<SRect>> m_bounds;
    std::shared_ptr<std::vector<SRect>> m_cells;
};

std::shared_ptr<ZTTextLayoutCache> CreateTextLayoutCache(std::shared_ptr<ZTTextLayout> layout);

} // namespace Zantor
