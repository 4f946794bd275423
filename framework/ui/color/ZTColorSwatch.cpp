/*
 * Shows a colour set as a grid of cells beside a bar that condenses the whole set and scrolls the
 * grid. Hit testing, scrolling, markers and rendering share the same layout functions, worked out
 * afresh on each call, so picture and pointer agree. The fraction m_scroll, 0 at the top and 1 at
 * the bottom, links bar and grid. A point on the bar sets it; a point on a cell looks up the
 * entry, stores the selection and passes the colour to SetRGBColor.
 */
#include "framework/ui/color/ZTColorSwatch.h"

#include <cmath>

#include "framework/app/ZTApplicationColor.h"
#include "framework/foundation/ZTMath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/color/ZTColorPickerLinear1dAndRectangular2d.h"
#include "framework/ui/color/ZTColorSet.h"

namespace Zantor {

using colorpicker::Clamp01;
using colorpicker::Mix;
using colorpicker::SRGBf;

namespace {

constexpr uint32_t kToolTipFormat = 0x3B0001;
const SRGBf kGapGrey{0.5f, 0.5f, 0.5f};

bool Inside(const SRectF& r, const SPointF& p) { return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom; }

// The small addition keeps rounding noise just below zero in the first cell: -1e-9 gives 0, not
// -1. A real negative such as -0.04 still gives -1, which callers take as no cell.
int32_t FloorTolerant(float x) { return int32_t(std::floor(double(x) + 1e-8)); }

} // namespace

std::shared_ptr<ZTColorSwatch> ZTColorSwatch::Create(ZTColorPickerCtrl* owner) {
    return std::make_shared<ZTColorSwatch>(owner);
}

ZTColorSwatch::ZTColorSwatch(ZTColorPickerCtrl* owner) : Impl(owner), m_set(MakeColorSet()) {
    m_set->MakeDefault();
    m_areaDrag = 0;
    m_liveTrack = 0;
}

ZTColorSwatch::~ZTColorSwatch() = default;

// Both rectangles are in image pixels. At scale 1 an image 300 wide has the grid from 4 to 268 and
// the bar from 276 to 296; the 8 pixels between them belong to neither part.
void ZTColorSwatch::GetLayout(SRectF& bar, SRectF& grid) {
    const float s = GetScale(), W = float(GetImageWidth()), H = float(GetImageHeight());
    bar = {W - 24 * s, 4 * s, W - 4 * s, H - 4 * s};
    grid = {4 * s, 4 * s, W - 32 * s, H - 4 * s};
}

void ZTColorSwatch::GetCellSize(float& width, float& height) {
    width = m_cellWidth * GetScale();
    height = m_cellHeight * GetScale();
}

void ZTColorSwatch::GetGridSize(int32_t& columns, int32_t& rows) {
    SRectF bar, grid;
    GetLayout(bar, grid);
    float cw, ch;
    GetCellSize(cw, ch);
    // One gap leads and each column adds a cell and a gap: in a grid 264 wide, cells of 20 with
    // gaps of 1 give (264 - 1) / 21 = 12.5, so 12 columns.
    const float s = GetScale(), columnsF = (grid.right - grid.left - s) / (cw + s);
    // Tested before the cast, because converting an infinite float to an integer is undefined.
    // Zero columns then gives zero rows, which avoids dividing by zero.
    columns = columnsF > 0 && std::isfinite(columnsF) ? int32_t(columnsF) : 0;
    const int32_t n = m_set ? m_set->GetCount() : 0;
    // Rounds up for a partly filled last row: 128 entries in 12 columns give 139 / 12 = 11 rows.
    rows = columns > 0 ? (n + columns - 1) / columns : 0;
}

void ZTColorSwatch::GetContentSize(float& width, float& height) {
    int32_t columns, rows;
    GetGridSize(columns, rows);
    float cw, ch;
    GetCellSize(cw, ch);
    const float s = GetScale();
    width = s + float(columns) * (cw + s);
    // An empty set still has the height of one gap, which at a scale above zero spares the bar's
    // functions a division by zero.
    height = s + float(rows) * (ch + s);
}

float ZTColorSwatch::GetScrollOffset() {
    SRectF bar, grid;
    GetLayout(bar, grid);
    float cwidth, cheight;
    GetContentSize(cwidth, cheight);
    // With 232 pixels of content in a grid 192 high, a scroll of 0.5 moves the cells up by 20,
    // half of the 40 that do not fit; content that fits does not move.
    return m_scroll * std::max(cheight - (grid.bottom - grid.top), 0.0f);
}

float ZTColorSwatch::GetSliderLength() {
    int32_t columns, rows;
    GetGridSize(columns, rows);
    return float(rows);
}

ZTColorPickerCtrl::Impl::SliderPart ZTColorSwatch::HitTest(const SPointF& p) {
    SRectF bar, grid;
    GetLayout(bar, grid);
    if (Inside(bar, p)) return SliderPartSlider;
    if (Inside(grid, p)) return SliderPartArea;
    return SliderPartNone;
}

// More than a test: it keeps the tooltip and m_hovered in step with the pointer. Transparent
// entries and the empty places of the last row count as no part at all.
ZTColorPickerCtrl::Impl::SliderPart ZTColorSwatch::HitTestAt(const SPoint& viewPoint, double scale) {
    const SPointF q = ToImagePoint(viewPoint, scale);
    const SliderPart part = HitTest(q);
    auto clearTip = [&] {
        m_hovered = -1;
        if (Owner()) Owner()->SetToolTipText(ZTString());
    };
    if (part != SliderPartArea) {
        clearTip();
        return part;
    }
    const SPointF cell = GetAreaValues(q);
    int32_t columns, rows;
    GetGridSize(columns, rows);
    ZTColorSetItem item;
    const int32_t i = cell.x >= 0 && cell.y >= 0 ? int32_t(cell.y) * columns + int32_t(cell.x) : -1;
    if (i < 0 || !m_set || !m_set->GetItem(i, item) || item.IsTransparent()) {
        clearTip();
        return SliderPartNone;
    }
    if (i != m_hovered) {
        m_hovered = i;
        ZTString text, values, format;
        item.GetName(text);
        if (text.GetLength() > 0) text.Append(ZTString("\n"));
        GetResourceString(format, kToolTipFormat, GetFrameworkResource());
        const ZTRGBColor& c = item.GetColor();
        // Maps 65535 to 255 and 32896 to 128.
        auto byte = [](uint32_t channel16) { return RoundToNearest(double(channel16) * 255 / 65535); };
        ZTString::Format(values, format, ZTStringFormatParameter(byte(c.GetRed16())),
                         ZTStringFormatParameter(byte(c.GetGreen16())), ZTStringFormatParameter(byte(c.GetBlue16())));
        text.Append(values);
        if (Owner()) Owner()->SetToolTipText(text);
    }
    return SliderPartArea;
}

void ZTColorSwatch::SetColorSet(const std::shared_ptr<ZTColorSet>& set) {
    m_set = set;
    m_selectedColumn = m_selectedRow = -1;
    // The old cell position means nothing in another set, hence the reset above. The whole image
    // is cleared before rendering, since the two renderers leave pixels outside their frames as
    // they were.
    ZTVOffscreen::FillRect(GetImage().get(), GetImage()->GetBounds(), GetBackgroundColor(),
                           static_cast<const ZTChannel*>(nullptr));
    RenderSlider();
    RenderArea();
}

std::vector<SPointF> ZTColorSwatch::GetSliderMarkerPolygon() {
    SRectF bar, grid;
    GetLayout(bar, grid);
    float cwidth, C;
    GetContentSize(cwidth, C);
    const float s = GetScale(), gh = grid.bottom - grid.top, left = bar.left - 2 * s, right = bar.right + 2 * s;
    float top, bottom;
    if (gh >= C) {
        top = bar.top - 2 * s;
        bottom = bar.bottom + 2 * s;
    } else {
        // The marker's height is the visible share of the bar: 192 of 232 content pixels on a bar
        // 192 high give h = 79.4 to either side of the centre, before the margin of 2 * s.
        const float h = gh * (bar.bottom - bar.top) / C / 2, y = GetSliderPoint(1 - m_scroll).y;
        top = y - h - 2 * s;
        bottom = y + h + 2 * s;
    }
    return {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
}

void ZTColorSwatch::SetValueFromPoint(const SPointF& p, SliderPart part, bool reRender) {
    if (part == SliderPartSlider) {
        m_scroll = GetSliderValue(p);
        if (reRender) RenderArea();
        return;
    }
    if (part != SliderPartArea) return;
    const SPointF cell = GetAreaValues(p);
    int32_t columns, rows;
    GetGridSize(columns, rows);
    if (cell.x < 0 || cell.y < 0) return;
    ZTColorSetItem item;
    if (!m_set || !m_set->GetItem(int32_t(cell.y) * columns + int32_t(cell.x), item)) return;
    m_selectedColumn = cell.x;
    m_selectedRow = cell.y;
    SetRGBColor(item.GetColor());
}

SPointF ZTColorSwatch::GetMarkerPosition(SliderPart part) {
    if (part == SliderPartSlider) return GetSliderPoint(1 - m_scroll);
    if (part == SliderPartArea) return GetAreaPoint({m_selectedColumn, m_selectedRow});
    return {0, 0};
}

// Counts from the bottom, 1 being the top, which is why callers pass 1 - m_scroll. The result is
// the centre of the visible share, so it stops half a marker short of either end: with the bar
// from 4 to 196, a view of 192 and content of 232, it runs from 116.6 to 83.4.
SPointF ZTColorSwatch::GetSliderPoint(float value) {
    SRectF bar, grid;
    GetLayout(bar, grid);
    float cwidth, C;
    GetContentSize(cwidth, C);
    const float gh = grid.bottom - grid.top, ov = std::max(C - gh, 0.0f);
    return {bar.right, bar.bottom + (bar.top - bar.bottom) * (std::min(gh, C) / 2 + value * ov) / C};
}

// Counts the other way, 0 at the top, and so yields m_scroll directly: with the numbers given for
// GetSliderPoint, y = 100 gives 0.5. If the content fits, top reaches or passes bottom and 0 is
// returned before the division.
float ZTColorSwatch::GetSliderValue(const SPointF& p) {
    SRectF bar, grid;
    GetLayout(bar, grid);
    float cwidth, C;
    GetContentSize(cwidth, C);
    const float t = (bar.bottom - bar.top) * 0.5f * (grid.bottom - grid.top) / C;
    const float top = bar.top + t, bottom = bar.bottom - t;
    if (p.y <= top || top >= bottom) return 0;
    if (p.y >= bottom) return 1;
    return (p.y - top) / (bottom - top);
}

SPointF ZTColorSwatch::GetAreaPoint(const SPointF& cell) {
    int32_t columns, rows;
    GetGridSize(columns, rows);
    if (!(cell.x >= 0 && cell.x < float(columns) && cell.y >= 0 && cell.y < float(rows))) return {-1, -1};
    SRectF bar, grid;
    GetLayout(bar, grid);
    float cw, ch;
    GetCellSize(cw, ch);
    const float s = GetScale();
    // At scale 1 with cells of 20, the first column shows its entry on the pixels 6 to 24, whose
    // middle is 15.5: 4 + 0.5 + 10.5 + 0.5. Scrolling can put the point outside the grid.
    return {grid.left + s / 2 + (cw + s) * (cell.x + 0.5f) + 0.5f,
            grid.top + s / 2 + (ch + s) * (cell.y + 0.5f) + 0.5f - GetScrollOffset()};
}

SPointF ZTColorSwatch::GetAreaValues(const SPointF& p) {
    SRectF bar, grid;
    GetLayout(bar, grid);
    if (!Inside(grid, p)) return {-1, -1};
    int32_t columns, rows;
    GetGridSize(columns, rows);
    float cw, ch;
    GetCellSize(cw, ch);
    const float s = GetScale();
    // A gap counts with the cell before it. The gap ahead of the first column or row gives -1 for
    // that coordinate alone, so callers must test both, and still check the index against the
    // set's count.
    const int32_t j = FloorTolerant((p.x - grid.left - s) / (cw + s));
    const int32_t k = FloorTolerant((p.y - grid.top - s + GetScrollOffset()) / (ch + s));
    if (j < columns && k < rows) return {float(j), float(k)};
    return {-1, -1};
}

void ZTColorSwatch::DragArea(const SPointF& p, bool begin) {
    if (begin) {
        m_panStart = m_scroll;
        return;
    }
    SRectF bar, grid;
    GetLayout(bar, grid);
    float cwidth, C;
    GetContentSize(cwidth, C);
    const float gh = grid.bottom - grid.top;
    // Dividing by the overflow turns pixels into scroll: 20 upwards with 40 hidden add 0.5. The
    // sum starts from the scroll kept when the drag began, not the current one.
    if (C > gh) SetSliderPosition(Clamp01(m_panStart + (GetLastGesturePoint().y - p.y) / (C - gh)));
}

void ZTColorSwatch::RenderSlider() {
    SRectF bar, grid;
    GetLayout(bar, grid);
    const float s = GetScale(), hw = (bar.right - bar.left) / 2, h = (bar.bottom - bar.top) / 2;
    const float cx = bar.left + hw, cy = bar.top + h;
    const SRGBf A = Background(), F = Frame();
    const int32_t n = m_set ? m_set->GetCount() : 0;
    const int32_t W = GetImageWidth(), H = GetImageHeight();
    colorpicker::PixelWriter out(*GetImage(), SRect{0, 0, W, H}, true);
    const int32_t x0 = std::max(0, int32_t(std::floor(bar.left - s))), x1 = std::min(W, int32_t(std::ceil(bar.right + s)));
    const int32_t y0 = std::max(0, int32_t(std::floor(bar.top - s))), y1 = std::min(H, int32_t(std::ceil(bar.bottom + s)));
    for (int32_t y = y0; y < y1; ++y) {
        // Pixel rows are shares of the list, not of the grid: 128 entries on 192 rows give 0.67
        // entry each, so the second row spans 0.67 to 1.33 and mixes entries 0 and 1 half and
        // half.
        const float dy = float(y) + 0.5f - cy, dv = h - std::fabs(dy);
        // The entries the row stands for, averaged by their overlap; what lies outside the set counts as
        // background.
        const double a = double(dy + h - 0.5f) * n / (2 * h), e = double(dy + h + 0.5f) * n / (2 * h);
        SRGBf row = A;
        // False for rows above the bar and for an empty set, where e - a would be zero and the
        // average a division by it.
        if (e > 0) {
            double sum[3] = {0, 0, 0};
            auto add = [&](const SRGBf& c, double weight) {
                sum[0] += c.r * weight, sum[1] += c.g * weight, sum[2] += c.b * weight;
            };
            if (a < 0) add(A, std::min(e, 0.0) - a);
            if (e > n) add(A, e - std::max(a, double(n)));
            for (int32_t i = std::max(0, int32_t(std::floor(a))); i < n && i < e; ++i) {
                const double overlap = std::min(e, double(i + 1)) - std::max(a, double(i));
                if (overlap <= 0) continue;
                ZTColorSetItem item;
                m_set->GetItem(i, item);
                add(item.IsTransparent() ? A : colorpicker::FromRGB(item.GetColor()), overlap);
            }
            const double length = e - a;
            row = {float(sum[0] / length), float(sum[1] / length), float(sum[2] / length)};
        }
        for (int32_t x = x0; x < x1; ++x) {
            const float dx = float(x) + 0.5f - cx, dh = hw - std::fabs(dx), d = std::min(dh, dv);
            if (d <= -s) continue;
            SRGBf c = A;
            if (d > -0.5f) c = d < 0.5f ? Mix(A, row, std::min(dh + 0.5f, 1.0f) * std::min(dv + 0.5f, 1.0f)) : row;
            if (d < 0.5f) c = Mix(F, c, Clamp01(dh) * Clamp01(dv));
            out.Put(x, y, c);
        }
    }
}

void ZTColorSwatch::RenderArea() {
    SRectF bar, grid;
    GetLayout(bar, grid);
    int32_t columns, rows;
    GetGridSize(columns, rows);
    float cw, ch;
    GetCellSize(cw, ch);
    const float s = GetScale(), px = cw + s, py = ch + s, o = GetScrollOffset();
    const SRGBf A = Background(), F = Frame();
    const int32_t n = m_set ? m_set->GetCount() : 0;
    const int32_t W = GetImageWidth(), H = GetImageHeight();
    colorpicker::PixelWriter out(*GetImage(), SRect{0, 0, W, H}, true);
    const int32_t x0 = std::max(0, int32_t(std::floor(grid.left - s))), x1 = std::min(W, int32_t(std::ceil(grid.right + s)));
    const int32_t y0 = std::max(0, int32_t(std::floor(grid.top - s))), y1 = std::min(H, int32_t(std::ceil(grid.bottom + s)));
    const float hw = (grid.right - grid.left) / 2, hh = (grid.bottom - grid.top) / 2;
    const float gx = grid.left + hw, gy = grid.top + hh;
    for (int32_t y = y0; y < y1; ++y) {
        const float dv = hh - std::fabs(float(y) + 0.5f - gy);
        float yc = float(y) - grid.top - s + o;
        // Splits the position into a cell row and a rest. Unlike in GetAreaValues, a gap counts
        // with the cell after it, so yc runs from -s up to ch and values up to 0 are gap.
        const int32_t k = int32_t(std::floor((yc + s) / py));
        yc -= float(k) * py;
        const float cyv = Clamp01(std::fmod(yc + s / 2, 8 * s) - 4 * s + 0.5f);
        for (int32_t x = x0; x < x1; ++x) {
            const float dh = hw - std::fabs(float(x) + 0.5f - gx), d = std::min(dh, dv);
            if (d <= -s) continue;
            SRGBf c = A;
            if (d > -0.5f && columns > 0) {
                float xc = float(x) - grid.left - s;
                const int32_t j = int32_t(std::floor((xc + s) / px));
                xc -= float(j) * px;
                const int64_t i = int64_t(k) * columns + j;
                if (j < columns && k < rows && j >= 0 && k >= 0 && i < n) {
                    if (xc <= 0 || yc <= 0) {
                        c = kGapGrey;
                    } else {
                        ZTColorSetItem item;
                        m_set->GetItem(int32_t(i), item);
                        SRGBf body;
                        if (item.IsTransparent()) {
                            const float cxv = Clamp01(std::fmod(xc + s / 2, 8 * s) - 4 * s + 0.5f);
                            // Both terms switch between 0 and 1 every 4 * s, so squares where they
                            // agree are mid grey and the others white: a chequered pattern for no
                            // colour.
                            const float grey = 0.5f + 0.5f * std::fabs(cyv - cxv);
                            body = {grey, grey, grey};
                        } else {
                            body = colorpicker::FromRGB(item.GetColor());
                        }
                        const float ex = cw / 2 - std::fabs(cw / 2 - xc), ey = ch / 2 - std::fabs(ch / 2 - yc);
                        c = Mix(kGapGrey, body, std::min(ex, 1.0f) * std::min(ey, 1.0f));
                    }
                } else {
                    // Gap lines continue only along the borders of existing cells.
                    const float ga = Clamp01(-xc), gb = Clamp01(-yc);
                    float w = 1;
                    // Take 128 entries in 12 columns: place 128 gets a left and a top line, 129 to
                    // 139 a top line under existing cells, 140 just the corner, and later ones
                    // nothing. In the first row no cell lies above, so places past the end get no
                    // top line.
                    if (i > n + columns || (k == 0 && i > n)) w = 0;
                    if (j == columns || (k == 0 && i == n) || i == n + columns) w = ga * w;
                    if (k > 0) {
                        if (i > n) w = gb * w;
                        if (i == n) w = ga + gb - ga * gb;
                    }
                    c = Mix(A, kGapGrey, w);
                }
                if (d < 0.5f) c = Mix(A, c, std::min(dh + 0.5f, 1.0f) * std::min(dv + 0.5f, 1.0f));
            }
            if (d < 0.5f) c = Mix(F, c, Clamp01(dh) * Clamp01(dv));
            out.Put(x, y, c);
        }
    }
}

void ZTColorSwatch::DrawAreaMarker(ZTGraphicContext& gc) {
    if (m_selectedColumn < 0 || m_selectedRow < 0) return;
    SRectF bar, grid;
    GetLayout(bar, grid);
    float cw, ch;
    GetCellSize(cw, ch);
    const float s = GetScale(), e = 1.25f * s;
    const SPointF c = GetAreaPoint({m_selectedColumn, m_selectedRow});
    const float hx = cw / 2 + 1.5f * e + s, hy = ch / 2 + 1.5f * e + s;
    const std::vector<SPolygonEdge> edges =
        MakePolygonEdges({{c.x - hx, c.y - hy}, {c.x - hx, c.y + hy}, {c.x + hx, c.y + hy}, {c.x + hx, c.y - hy}});
    // Cut to the grid above and below, so a half-scrolled marker does not spill over; one scrolled
    // out completely leaves an empty rectangle.
    const SRect b{PickerFloor(c.x - hx), std::max(PickerFloor(c.y - hy), int32_t(std::floor(grid.top))),
                  PickerCeil(c.x + hx), std::min(PickerCeil(c.y + hy), int32_t(std::ceil(grid.bottom)))};
    if (b.IsEmpty()) return;
    auto part = CopyImagePart(b);
    const SRGBf X = colorpicker::FromRGB(ZTApplicationColor::GetColor(15));
    {
        colorpicker::PixelWriter px(*part, part->GetBounds(), true);
        for (int32_t y = b.top; y < b.bottom; ++y)
            for (int32_t x = b.left; x < b.right; ++x) {
                const float sx = float(x) + 0.5f, sy = float(y) + 0.5f;
                // The edge values serve as distances inwards. The products bound three bands, each
                // e wide: the application colour, then black, then white. Past 3 * e inner rises
                // to 1 and the cell shows through unchanged, while cover softens the outer rim.
                float d = INFINITY, c1 = 1, c2 = 1, inner = 1, cover = 1;
                for (const SPolygonEdge& edge : edges) {
                    const float di = edge.Value(sx, sy);
                    d = std::min(d, di);
                    c1 *= Clamp01(di - e);
                    c2 *= Clamp01(di - 2 * e);
                    inner *= Clamp01(di - 3 * e);
                    cover *= std::min(di, 1.0f);
                }
                if (!(d > 0)) continue;
                const SRGBf band = Mix(Mix(X, SRGBf{0, 0, 0}, c1), SRGBf{1, 1, 1}, c2);
                px.Put(x - b.left, y - b.top, Mix(px.Get(x - b.left, y - b.top), band, (1 - inner) * cover));
            }
    }
    DrawImagePart(gc, *part, b, 2);
}

} // namespace Zantor
