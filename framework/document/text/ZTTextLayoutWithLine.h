#pragma once
// The layout of horizontal main text, plus every glyph's underline and strike-out line: measured into
// its characters' bounds and drawn after the glyphs.
#include <memory>
#include <vector>

#include "framework/document/text/ZTTextLayoutPrivate.h"

namespace Zantor {

class ZTTextLayoutWithLine : public ZTTextLayoutPrivate {
public:
    // One per glyph; a thickness of 0 marks a glyph without a line.
    struct Line {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // Never below 1 when the glyph carries a line.
        double thickness = 0;
        // 0 solid; otherwise the line is drawn hollow with edges of this width.
        double outlineWidth = 0;
    };
    using LineList = std::vector<Line>;

    using ZTTextLayoutPrivate::ZTTextLayoutPrivate;

    std::vector<SRect> GetCharacterBounds(SRange range) override;
    void Draw(ZTGraphicContext& context, SPoint origin, SRange range) override;

    // The glyphs of a line share one underline position (the lowest) and thickness (the widest).
    std::shared_ptr<LineList> GetUnderlines();
    // Each glyph in its own typeface's metrics.
    std::shared_ptr<LineList> GetStrikeouts();

protected:
    void ResetCaches() override;

private:
    std::shared_ptr<LineList> m_underlines;
    std::shared_ptr<LineList> m_strikeouts;
};

std::shared_ptr<ZTTextLayoutWithLine> CreateTextLayoutWithLine(const ZTEncyclopedia& parameters);

} // namespace Zantor
