/*
 * Turns a value and a total into a pixel length and paints a shaded box in two colours, or paints
 * scrolling stripes in indeterminate mode. SetTotal and SetValue compare the pixel length before
 * and after a change, so progress too small to move the edge asks for no repaint; Draw relies on
 * the same ComputeBarLength. A timer started in OnCreated advances the stripe phase. A changed
 * total also ends indeterminate mode, so SetIndeterminate has to follow SetTotal when both are
 * wanted.
 */
#include "framework/ui/controls/ZTProgressBar.h"

#include <limits>
#include <utility>
#include <vector>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/ui/controls/ZTControlSupport.h"

namespace Zantor {

namespace {

// Negation that stays in range: the most negative amount becomes the largest.
int64_t NegateSaturated(int64_t v) { return v == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -v; }

} // namespace

ZTProgressBar::ZTProgressBar() {
    SetMouseAcceptance(0);
    SetFocusAcceptance(0);
}

ZTProgressBar::~ZTProgressBar() = default;

std::shared_ptr<ZTProgressBar> ZTProgressBar::Create() { return CreateControl<ZTProgressBar>(); }

void ZTProgressBar::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTProgressBar::OnCreated() { SetTimer(1, ZTTimeSecond(int64_t{50})); }

// An entry that reads as zero leaves the current setting alone. The flags come after the total
// because SetTotal ends indeterminate mode: a record with total 500 and flag 1 keeps the 500 but
// still shows stripes.
void ZTProgressBar::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!LoadControlBase(*this, record, package, GetClassName())) return;
    if (const int64_t total = int64_t(record.ReadUInt64(2))) SetTotal(total);
    if (const int64_t value = int64_t(record.ReadUInt64(3))) SetValue(value);
    if (const uint32_t orientation = record.ReadUInt32(4)) SetOrientation(int32_t(orientation));
    if (const uint32_t flags = record.ReadUInt32(5)) {
        if (flags & 1) SetIndeterminate(1);
    }
}

// A negative total flips both signs before the value is clamped, so -50 of -200 fills the same
// quarter as 50 of 200. The result is rounded down: length 200, total 300 and value 100 give 66.
int32_t ZTProgressBar::ComputeBarLength(int64_t total, int64_t value) const {
    if (total < 0) {
        total = NegateSaturated(total);
        value = NegateSaturated(value);
    }
    if (value < 0) value = 0;
    else if (value > total) value = total;
    if (total == 0 || (m_orientation != 1 && m_orientation != 2)) return 0;
    const SRect bounds = GetBounds();
    // Takes the far edge as the length, which equals the extent when the bounds start at zero.
    const int64_t length = m_orientation == 1 ? bounds.right : bounds.bottom;
    // The product can leave 64 bits; the quotient is at most the length.
    return int32_t(int64_t(static_cast<__int128>(length) * value / total));
}

// Repeating the current total returns early and leaves indeterminate mode on. The lengths are
// compared before m_total is overwritten, since the old one is needed.
void ZTProgressBar::SetTotal(int64_t total) {
    if (total == m_total) return;
    if (ComputeBarLength(m_total, m_value) != ComputeBarLength(total, m_value)) Invalidate();
    m_total = total;
    if (m_indeterminate) {
        m_indeterminate = 0;
        Invalidate();
    }
}

void ZTProgressBar::SetValue(int64_t value) {
    if (value == m_value) return;
    if (ComputeBarLength(m_total, m_value) != ComputeBarLength(m_total, value)) Invalidate();
    // Stored unclamped, so a value may arrive before its total or lie beyond it; ComputeBarLength
    // clamps on use.
    m_value = value;
}

void ZTProgressBar::SetIndeterminate(int32_t indeterminate) {
    // Compares truth values, so going from 1 to 2 changes nothing.
    if ((indeterminate != 0) == (m_indeterminate != 0)) return;
    m_indeterminate = indeterminate;
    Invalidate();
}

void ZTProgressBar::SetOrientation(int32_t orientation) {
    if (orientation == m_orientation) return;
    m_orientation = orientation;
    Invalidate();
}

uint32_t ZTProgressBar::HandleTimer(ZTEvent&) {
    // Wraps instead of overflowing after years of ticks; only the phase modulo the stripe period counts.
    m_phase = int32_t(uint32_t(m_phase) + 3u);
    // The phase also advances while a plain bar is shown, but then nothing needs repainting.
    if (m_indeterminate) Invalidate();
    return 1;
}

void ZTProgressBar::DrawStripes(ZTGraphicContext& context, const SRect& b, int32_t phase, const ZTRGBColor& face,
                                const ZTRGBColor& highlight) {
    // The stripe period is a sixteenth of the width: 160 pixels give 10. Below 16 pixels it is
    // zero and nothing is drawn, which also keeps the divisions below valid.
    const int32_t n = (b.right - b.left) / 16;
    if (n <= 0) return;
    ZTShadeColors shades;
    ZTShadeColors::Make(shades, face, 1, 0);
    const ZTRGBColor& h = shades.light;
    ZTRGBColor a;
    MixColors(128, a, h, highlight);
    std::vector<ZTRGBColor> ramp(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) MixColors(uint32_t(255 * (i + 1) / n), ramp[size_t(i)], a, h);
    // The double remainder handles a phase that has wrapped to negative. The shift lies in -n ..
    // -1: with n = 10, phase 3 gives -7 and phase -3 gives -3. The band index k below is therefore
    // at least 1, and k % n is a valid ramp index.
    const int32_t d = ((phase % n) + n) % n - n;
    // Bands j = 0 .. 18n - 1 start at left + d + j and reach past the right edge, each covering the ones
    // before it: a column shows the last band that starts at or before it.
    const int64_t lastBand = 18 * int64_t(n) - 1;
    const ZTChannel opaque(uint8_t(255));
    for (int32_t x = b.left; x < b.right; ++x) {
        const int64_t k = int64_t(x) - b.left - d;
        const int32_t i = k < lastBand ? int32_t(k % n) : n - 1;
        context.FillRect(x, b.top, x + 1, b.bottom, ramp[size_t(i)], opaque);
    }
}

uint32_t ZTProgressBar::Draw(ZTEvent& event) {
    const ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
    if (!context) return 0;
    const SRect b = GetBounds();
    const ZTRGBColor& face = parameter.GetColor(5);
    const ZTRGBColor& highlight = parameter.GetColor(15);
    if (m_indeterminate) {
        DrawStripes(*context, b, m_phase, face, highlight);
    } else if (m_orientation == 1 || m_orientation == 2) {
        // The same gradient box is drawn twice over the full bounds, clipped to the empty and then
        // the filled part, so the shading of both lines up. With width 200 and length 50, the
        // parts are 0 to 50 and 50 to 200.
        const int32_t len = ComputeBarLength(m_total, m_value);
        const SRect kept = context->GetClipRect();
        SRect empty = b, filled = b;
        if (m_orientation == 1) {
            empty.left = b.left + len;
            filled.right = b.left + len;
        } else {
            empty.bottom = b.bottom - len;
            filled.top = b.bottom - len;
        }
        const ZTChannel opaque(uint8_t(255));
        const int32_t across = m_orientation == 1 ? 1 : 0;
        for (auto [part, color] : {std::pair<SRect, ZTRGBColor>{empty, face}, {filled, highlight}}) {
            // Each part is a copy, cut down to the caller's clip so that nothing outside it is
            // painted. That clip is put back after the loop.
            part.Intersect(kept);
            context->SetClipRect(part);
            context->DrawGradientBox(b.left, b.top, b.right, b.bottom, 0, 1, across, color, opaque);
        }
        context->SetClipRect(kept);
    }
    return ZTView::Draw(event);
}

bool SetProgressBarTotal(const std::shared_ptr<ZTView>& view, int64_t total) {
    return WithControl<ZTProgressBar>(view, [&](ZTProgressBar& b) { b.SetTotal(total); });
}

bool SetProgressBarValue(const std::shared_ptr<ZTView>& view, int64_t value) {
    return WithControl<ZTProgressBar>(view, [&](ZTProgressBar& b) { b.SetValue(value); });
}

bool SetProgressBarOrientation(const std::shared_ptr<ZTView>& view, int32_t orientation) {
    return WithControl<ZTProgressBar>(view, [&](ZTProgressBar& b) { b.SetOrientation(orientation); });
}

bool SetProgressBarIndeterminate(const std::shared_ptr<ZTView>& view, int32_t indeterminate) {
    return WithControl<ZTProgressBar>(view, [&](ZTProgressBar& b) { b.SetIndeterminate(indeterminate); });
}

int64_t GetProgressBarTotal(const std::shared_ptr<ZTView>& view) {
    int64_t total = 0;
    WithControl<ZTProgressBar>(view, [&](ZTProgressBar& b) { total = b.GetTotal(); });
    return total;
}

} // namespace Zantor
