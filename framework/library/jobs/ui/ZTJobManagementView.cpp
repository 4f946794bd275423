/*
 * Draws one row per job and turns clicks on a row's two buttons into stop and pause events. The
 * model is held weakly and locked for each use, so without one the list is empty. Static functions
 * give the row and button rectangles in content coordinates; drawing subtracts the scroll position
 * from the row, while hit testing adds it to the mouse point, so both agree on where a button
 * lies. A timer invalidates the rows of running jobs, and a press is remembered by job, not by
 * row, until its release or the loss of the mouse capture.
 */
#include "framework/library/jobs/ui/ZTJobManagementView.h"

#include <algorithm>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTJobManagementModel.h"
#include "framework/library/jobs/ZTMaterialJobInfo.h"
#include "framework/ui/controls/ZTScrollView.h"

namespace Zantor {

ZTIdentifier JobListRedrawTimerId;

namespace {

const ZTChannel kOpaque(uint8_t(255));
const ZTRGBColor kBarFill(uint8_t(150), uint8_t(150), uint8_t(150));
const ZTRGBColor kBarFrame(uint8_t(20), uint8_t(20), uint8_t(20));
const ZTRGBColor kMovingBase(uint8_t(200), uint8_t(200), uint8_t(200));

int32_t Sx(int32_t n) { return ScaleX(n); }
int32_t Sy(int32_t n) { return ScaleY(n); }

bool InKinds(int32_t kind, std::initializer_list<int32_t> kinds) {
    for (int32_t k : kinds)
        if (k == kind) return true;
    return false;
}

// Left and top belong to the rectangle, right and bottom do not: a button from 804 to 884 takes x
// = 804 but not x = 884.
bool Inside(const SRect& r, const SPoint& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Rectangles that merely share an edge do not meet, so a row ending at 60 is not redrawn for an
// update that starts at 60.
bool Meets(const SRect& a, const SRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Gives an empty string when the lookup throws, so a missing text cannot break off the drawing of
// a row.
ZTString ModuleString(uint32_t id) {
    ZTString out;
    try {
        GetResourceString(out, id, GetFrameworkResource());
    } catch (...) {
        out.Clear();
    }
    return out;
}

ZTString FormattedString(uint32_t id, const ZTString& argument) {
    ZTString out;
    ZTString::Format(out, ModuleString(id), argument);
    return out;
}

// False for a job without a material record, so callers need not test the pointer first.
bool IsUpdatePackage(const ZTJobInfo& job) { return job.material && job.material->updatePackageFlag; }

// Null for a null view and for a view of another class, the surrounding scroll view included.
std::shared_ptr<ZTJobManagementView> AsJobList(const std::shared_ptr<ZTView>& view) {
    return std::dynamic_pointer_cast<ZTJobManagementView>(view);
}

} // namespace

ZTJobManagementView::ZTJobManagementView() = default;
ZTJobManagementView::~ZTJobManagementView() = default;

void ZTJobManagementView::GetClassName(ZTString& out) const { out = ZTString(GetClassName()); }

// ---- Geometry and button rules ----

int32_t ZTJobManagementView::GetRowPitch() { return Sy(60) + Sy(2); }

// The rectangle is in content coordinates, before scrolling. At a scale of 1 the pitch is 62 and
// the height 60, so row 3 spans 186 to 246, and the 2 pixels below it belong to no row.
SRect ZTJobManagementView::GetRowRect(int32_t index, int32_t width) {
    const int32_t top = index * GetRowPitch();
    return SRect{0, top, width, top + Sy(60)};
}

namespace {
// The two shares are truncated separately because DrawRow truncates its text and progress columns
// the same way. For a width of 1005 this gives 502 + 301 = 803, where 80 percent taken at once
// would give 804 and part the buttons from the columns.
int32_t ButtonColumn(const SRect& row) {
    const int32_t w = row.right - row.left;
    return row.left + int32_t(w * 0.5) + int32_t(w * 0.3);
}
int32_t ButtonTop(const SRect& row) { return row.top + (Sy(60) / 2 - Sy(20) / 2); }
} // namespace

// For a row 1000 wide at a scale of 1 the button column starts at 800, so this button spans 804 to
// 884 and the pause button 888 to 968. Drawing and HitTest both use these functions, so a change
// here moves the picture and the click area together.
SRect ZTJobManagementView::GetStopButtonRect(const SRect& row) {
    const int32_t left = ButtonColumn(row) + Sx(4), top = ButtonTop(row);
    return SRect{left, top, left + Sx(80), top + Sy(20)};
}

SRect ZTJobManagementView::GetPauseButtonRect(const SRect& row) {
    const int32_t left = ButtonColumn(row) + Sx(80) + Sx(4) + Sx(4), top = ButtonTop(row);
    return SRect{left, top, left + Sx(80), top + Sy(20)};
}

bool ZTJobManagementView::HasStopButton(const ZTJobInfo& job) { return !IsFinishedJobState(job.GetState()); }

bool ZTJobManagementView::IsStopButtonEnabled(const ZTJobInfo& job) {
    const int32_t state = job.GetState(), kind = job.GetKind();
    // States outside this list cannot be stopped, whatever the kind.
    if (!InKinds(state, {0, 1, 4, 5})) return false;
    if (kind == 3 && state == 4) return false;
    // For these kinds a job whose progress is complete can no longer be stopped. A total still at
    // 0 counts as complete too (0 >= 0), which is why state 0 is exempt: a job there with no total
    // yet keeps its button.
    if (InKinds(kind, {0, 1, 2, 8}) && job.GetProgressDone() >= job.GetProgressTotal() && state != 0) return false;
    return true;
}

// Tells whether the button is there at all; IsPauseButtonEnabled tells whether it reacts, and
// HitTest asks for both. An update package gets no pause button from its material record.
bool ZTJobManagementView::HasPauseButton(const ZTJobInfo& job) {
    if (IsFinishedJobState(job.GetState())) return false;
    if (!InKinds(job.GetKind(), {0, 5, 7, 11, 13})) return false;
    return (job.material && !job.material->updatePackageFlag) || job.upload || job.download;
}

bool ZTJobManagementView::IsPauseButtonEnabled(const ZTJobInfo& job) {
    const int32_t state = job.GetState(), kind = job.GetKind();
    if (InKinds(kind, {5, 7, 11, 13})) return InKinds(state, {1, 5, 8});
    // Kind 0 cannot be paused in state 5, unlike the kinds above. Progress equal to the total
    // still allows it here, whereas the stop button is disabled at that point.
    if (kind == 0) return InKinds(state, {1, 8}) && job.GetProgressDone() <= job.GetProgressTotal();
    return false;
}

uint32_t ZTJobManagementView::GetStatusTextId(int32_t state, int32_t kind) {
    // Columns: download kinds, print order, the listing job, the others.
    const int32_t column = InKinds(kind, {0, 6, 7, 8, 12, 13}) ? 0 : kind == 3 ? 1 : kind == 11 ? 2 : 3;
    // Rows are the states 0 to 13, columns the kind groups chosen above. State 12 of a print order
    // (kind 3) reads row 12, column 1: 0x330012. A new state needs a row here and a higher bound
    // in the check below.
    static const uint32_t kTable[14][4] = {
        {0x33000A, 0x330014, 0x33000D, 0x330014}, {0x33000B, 0x33000B, 0x33000B, 0x33000B},
        {0x330025, 0x330025, 0x330025, 0x330025}, {0x330026, 0x330026, 0x330026, 0x330026},
        {0x330015, 0x330016, 0x330015, 0x330015}, {0x330017, 0x330019, 0x330018, 0x330017},
        {0x330023, 0x330023, 0x330023, 0x330023}, {0x330023, 0x330023, 0x330023, 0x330023},
        {0x330022, 0x330022, 0x330022, 0x330022}, {0x330024, 0x330024, 0x330024, 0x330024},
        {0x330024, 0x330024, 0x330024, 0x330024}, {0x33000C, 0x330020, 0x330021, 0x33001F},
        {0x330008, 0x330012, 0x330013, 0x330011}, {0x330007, 0x33000F, 0x330010, 0x33000E},
    };
    // Guards the table index; 0 stands for no text.
    if (state < 0 || state > 13) return 0;
    return kTable[state][column];
}

// ---- Layout ----

void ZTJobManagementView::SetFrame(const SRect& frame) {
    ZTView::SetFrame(frame);
    Relayout();
}

// Has to run whenever the number of jobs changes, as the content height is worked out here and not
// while drawing. Five jobs give 5 * 62 = 310 at a scale of 1; no model gives 0.
void ZTJobManagementView::Relayout() {
    const std::shared_ptr<ZTJobManagementModel> model = m_model.lock();
    const int32_t count = model ? model->GetCount() : 0;
    const std::shared_ptr<ZTView> self = GetSelf();
    // Without a self reference there is no view to hand to the content functions.
    if (!self) return;
    ContentSetContentSize(self, 0, count * GetRowPitch());
    ContentSetVerticalStep(self, Sy(60) + 1);
}

SPoint ZTJobManagementView::GetScroll() {
    SPoint scroll{0, 0};
    if (const auto self = GetSelf()) ContentGetScrollPosition(self, scroll);
    return scroll;
}

// ---- Drawing ----

uint32_t ZTJobManagementView::Draw(ZTEvent& event) {
    // The locked pointer keeps the model alive until the drawing ends.
    const std::shared_ptr<ZTJobManagementModel> model = m_model.lock();
    const ZTDrawEventParameter draw(event);
    const std::shared_ptr<ZTGraphicContext> context = draw.GetGraphicContext();
    std::shared_ptr<ZTFont> font;
    // Without a font the rows are left out, yet the base class still draws.
    try {
        font = GetFont(FontIdInterface);
    } catch (...) {
    }
    if (model && context && font) {
        const SRect update = draw.GetUpdateRect();
        const SPoint scroll = GetScroll();
        const int32_t width = GetFrame().right - GetFrame().left;
        const int32_t count = model->GetCount();
        for (int32_t i = 0; i < count; ++i) {
            const std::shared_ptr<ZTJobInfo> job = model->GetJobAt(i);
            // A missing job leaves its place blank instead of moving the later rows up, since a
            // row's position follows from its index.
            if (!job) continue;
            SRect row = GetRowRect(i, width);
            row.Offset(-scroll.x, -scroll.y);
            if (Meets(row, update)) DrawRow(*context, draw, *font, row, i, *job);
        }
    }
    return ZTView::Draw(event);
}

// The fill is proportional: a box 300 wide with 100 of 400 done is filled for 300 / 400 * 100 = 75
// pixels. The division is done in double because an integer one would give 0 for totals above the
// width. A total of 0 skips the division and leaves an empty frame, which is drawn last so that
// the fill does not cover it.
void ZTJobManagementView::DrawBar(ZTGraphicContext& context, const SRect& box, uint64_t total, uint64_t done) const {
    if (total != 0 && done != 0) {
        const int32_t width = box.right - box.left;
        const int32_t fill = int32_t(double(width) / double(total) * double(done));
        context.FillRect(box.left, box.top, box.left + fill, box.bottom, kBarFill, kOpaque);
    }
    context.FrameRect(box.left, box.top, box.right, box.bottom, 1, kBarFrame, kOpaque);
}

// Shows activity without a known total: the stripes shift as done grows and stand still while it
// does not change.
void ZTJobManagementView::DrawMovingBar(ZTGraphicContext& context, const SRect& box, uint64_t done) const {
    ZTShadeColors shades;
    ZTShadeColors::Make(shades, kMovingBase, 0, 0);
    ZTRGBColor stripe;
    MixColorsEqually(stripe, shades.light, kBarFrame);
    const SRect kept = context.GetClipRect();
    // The stripes overrun the box on both sides, so the clip is narrowed to the box, within the
    // clip already set, and put back before the frame is drawn.
    SRect limit = box;
    limit.Intersect(kept);
    context.SetClipRect(limit);
    // At least 1, so that the remainder and the division by s below stay defined for a box
    // narrower than 16 pixels.
    const int32_t s = std::max(1, (box.right - box.left) / 16);
    // The offset lies between -s and -1, so the first stripe starts left of the box. For a box 292
    // wide s is 18; done = 40 leaves a remainder of 4 and an offset of -14, and the 18 stripes
    // then run from -14 to 310, past the right edge.
    const int32_t o = int32_t(done % uint64_t(s)) - s;
    for (int32_t j = 0; j < 18; ++j) {
        const int32_t start = box.left + o + j * s;
        for (int32_t k = 0; k < s; ++k) {
            ZTRGBColor column = stripe;
            // The alpha rises across the stripe, with s = 18 from 14 in the first pixel column to
            // 255 in the last, which makes the shading.
            MixColorsByAlpha(column, shades.light, ZTChannel(uint8_t(255 * (k + 1) / s)));
            context.FillRect(start + k, box.top, start + k + 1, box.bottom, column, kOpaque);
        }
    }
    context.SetClipRect(kept);
    context.FrameRect(box.left, box.top, box.right, box.bottom, 1, kBarFrame, kOpaque);
}

void ZTJobManagementView::DrawButton(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                                     const SRect& box, bool enabled, int32_t down, uint32_t captionId) const {
    // A disabled button is drawn up even while the job's down flag is set.
    context.DrawButtonFace(box.left, box.top, box.right, box.bottom, 0, enabled ? down : 0, enabled ? 1 : 0, 1,
                           draw.GetColor(1), kOpaque);
    const ZTString caption = ModuleString(captionId);
    int32_t tw = 0, th = 0;
    font.MeasureText(caption, 0, tw, th);
    const int32_t bw = box.right - box.left, bh = box.bottom - box.top;
    // Halves are taken before subtracting: a caption 31 wide in a box of 80 starts at 40 - 15 =
    // 25. The extra pixel lowers the text a little below the middle.
    const int32_t left = box.left + (bw / 2 - tw / 2), top = box.top + (bh / 2 - th / 2) + 1;
    context.DrawTextInRect(left, top, left + tw, top + th, caption, font, 9, 1, draw.GetColor(enabled ? 6 : 14),
                           kOpaque);
}

// The row comes in view coordinates, already scrolled. At a width of 1000 and a scale of 1 an
// unfinished row has text in 0 to 500, bars from 504 to 792 and buttons from 804; a finished one
// gives the whole width to its text and has neither bars nor buttons.
void ZTJobManagementView::DrawRow(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                                  const SRect& row, int32_t, const ZTJobInfo& job) {
    const int32_t kind = job.GetKind(), state = job.GetState();
    const bool finished = IsFinishedJobState(state);
    const int32_t width = row.right - row.left;
    const int32_t textColumn = finished ? width : int32_t(width * 0.5);
    const int32_t progressColumn = int32_t(width * 0.3);
    context.DrawButtonFace(row.left, row.top, row.right, row.bottom, 0, 0, 1, 1, draw.GetColor(5), kOpaque);

    // Text lines.
    auto line = [&](int32_t y, const ZTString& text) {
        int32_t tw = 0, th = 0;
        font.MeasureText(text, 0, tw, th);
        context.DrawTextInRect(row.left + Sx(4), y, row.left + textColumn - Sx(4), y + th, text, font, 9, 1,
                               draw.GetColor(6), kOpaque);
    };
    int32_t y = row.top + Sy(4);
    // These kinds have a fixed title; for the others fixed stays 0 and the job's own title is
    // formatted in.
    static const std::pair<int32_t, uint32_t> kFixedTitles[] = {
        {5, 0x33001A}, {7, 0x33001C}, {9, 0x33001E}, {11, 0x33001B}, {13, 0x33001D}};
    uint32_t fixed = 0;
    for (const auto& [k, id] : kFixedTitles)
        if (k == kind) fixed = id;
    line(y, fixed ? ModuleString(fixed) : FormattedString(0x330001, job.GetTitle()));
    // This line is present just for material jobs, so the status stands at 40 below the row's top
    // with it and at 22 without it, at a scale of 1. An id of "0" is shown as a dash.
    if (job.material) {
        y += Sy(14) + Sy(4);
        const ZTString& id = job.material->contentId;
        line(y, FormattedString(0x330002, ZTString::IsEqual(id, ZTString("0")) ? ZTString("-") : id));
    }
    y += Sy(14) + Sy(4);
    ZTString status = ModuleString(GetStatusTextId(state, kind));
    // For a failed job the error text goes before the notice, and the notice before the general
    // status from the table.
    if (state == kJobFailed) {
        const ZTString error = job.GetErrorText(), notice = job.GetNoticeText();
        if (!IsEmpty(error))
            status = FormattedString(0x330027, error);
        else if (!IsEmpty(notice))
            status = FormattedString(0x330028, notice);
    }
    line(y, status);
    // The early return matches HasStopButton and HasPauseButton, which are false for finished
    // jobs, so nothing is clickable that was not drawn.
    if (finished) return;

    const int32_t progressLeft = row.left + textColumn;
    const int32_t barLeft = progressLeft + Sx(4), barRight = progressLeft + progressColumn - 2 * Sx(4);
    const int32_t centredTop = row.top + ((row.bottom - row.top) / 2 - Sy(20) / 2);
    const uint64_t total = job.GetProgressTotal(), done = job.GetProgressDone();
    if (job.material || job.print || job.upload || job.download || job.backup) {
        // These combinations get the moving bar, which reads done but not the total. Kind 9 has it
        // in every unfinished state, the others just in the states listed.
        const bool moving = (kind == 1 && state == 2) || (kind == 0 && state == 2 && IsUpdatePackage(job)) ||
                            (kind == 3 && (state == 4 || state == 5)) ||
                            (InKinds(kind, {4, 6, 8, 10, 12}) && (state == 1 || state == 5)) || kind == 9;
        if (moving) {
            DrawMovingBar(context, SRect{barLeft, centredTop, barRight, centredTop + Sy(20)}, done);
        } else {
            // The first bar moves up when a second one goes below it: at a scale of 1 it takes 8
            // to 28 and the second 32 to 52 of a row 60 high. A lone bar is centred at 20 to 40,
            // level with the buttons.
            const bool top = InKinds(kind, {5, 7, 11, 13}) || (kind == 0 && !IsUpdatePackage(job));
            const int32_t barTop = top ? row.top + Sy(8) : centredTop;
            const SRect box{barLeft, barTop, barRight, barTop + Sy(20)};
            DrawBar(context, box, total, done);
            if (InKinds(kind, {5, 7, 11, 13})) {
                ZTString counts;
                ZTString::Format(counts, ZTString("%d / %d"), int64_t(done), int64_t(total));
                context.DrawTextInRect(box.left + Sx(4), box.top + Sy(4), box.right - Sx(4), box.bottom - Sy(4),
                                       counts, font, 10, 1, draw.GetColor(6), kOpaque);
            }
        }
    }
    // The second bar shows the steps, not the overall progress. Update packages have none, which
    // is why their first bar stays centred above.
    if (InKinds(kind, {0, 5, 7, 11, 13}) && !IsUpdatePackage(job) &&
        (job.material || job.upload || job.download || job.file)) {
        // A job with file but no material, download or upload record has its step bar in the
        // middle, since the first bar is not drawn for file alone.
        const bool bottom = job.material || job.download || job.upload;
        const int32_t barTop = bottom ? row.bottom - Sy(8) - Sy(20) : centredTop;
        DrawBar(context, SRect{barLeft, barTop, barRight, barTop + Sy(20)}, job.GetStepTotal(), job.GetStepDone());
    }

    const bool stopEnabled = IsStopButtonEnabled(job);
    // An enabled stop button occurs in states 0, 1, 4 and 5, so the second caption appears in
    // state 0 alone; a disabled button falls back to the first.
    DrawButton(context, draw, font, GetStopButtonRect(row), stopEnabled, job.stopButtonDown,
               (InKinds(state, {1, 4, 5}) || !stopEnabled) ? 0x330005 : 0x330006);
    if (HasPauseButton(job)) {
        const bool pauseEnabled = IsPauseButtonEnabled(job);
        // By the same pattern the second caption is left for state 8, the one enabled state
        // besides 1 and 5.
        DrawButton(context, draw, font, GetPauseButtonRect(row), pauseEnabled, job.pauseButtonDown,
                   (state == 1 || state == 5 || !pauseEnabled) ? 0x330003 : 0x330004);
    }
}

// ---- Timer and mouse ----

uint32_t ZTJobManagementView::HandleTimer(ZTEvent& event) {
    const ZTTimerEventParameter timer(event);
    if (timer.GetTarget() != uintptr_t(JobListRedrawTimerId.Get())) return 1;
    const std::shared_ptr<ZTJobManagementModel> model = m_model.lock();
    if (!model) return 1;
    const SPoint scroll = GetScroll();
    const int32_t width = GetFrame().right - GetFrame().left;
    const int32_t count = model->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::shared_ptr<ZTJobInfo> job = model->GetJobAt(i);
        // Rows in states 1 to 5 are repainted so that their bars advance; the rest are spared the
        // redraw on each tick.
        if (!job || job->GetState() < 1 || job->GetState() > 5) continue;
        SRect row = GetRowRect(i, width);
        row.Offset(-scroll.x, -scroll.y);
        InvalidateRect(row);
    }
    return 1;
}

// Takes a point in view coordinates and sets row even when no button is hit, so a caller can tell
// the body of a row from empty space (-1). With the list scrolled by 100, a point at y = 50
// becomes 150 and falls in row 2 (124 to 184). A disabled button answers kHitNone, like the row
// around it.
int32_t ZTJobManagementView::HitTest(const SPoint& point, int32_t& row) {
    row = -1;
    const SPoint scroll = GetScroll();
    const SPoint p{point.x + scroll.x, point.y + scroll.y};
    if (p.x < 0 || p.y < 0) return kHitNone;
    const std::shared_ptr<ZTJobManagementModel> model = m_model.lock();
    if (!model) return kHitNone;
    const int32_t width = GetFrame().right - GetFrame().left;
    const int32_t count = model->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const SRect r = GetRowRect(i, width);
        if (p.x < width && p.y >= r.top && p.y < r.bottom) {
            row = i;
            break;
        }
    }
    if (row < 0) return kHitNone;
    const std::shared_ptr<ZTJobInfo> job = model->GetJobAt(row);
    if (!job) return kHitNone;
    const SRect r = GetRowRect(row, width);
    if (HasStopButton(*job) && IsStopButtonEnabled(*job) && Inside(GetStopButtonRect(r), p)) return kHitStopButton;
    if (HasPauseButton(*job) && IsPauseButtonEnabled(*job) && Inside(GetPauseButtonRect(r), p)) return kHitPauseButton;
    return kHitNone;
}

// The press marks the button as down and remembers the job; the event goes out on release, and
// just when that happens over the same button of the same job. Moving off before letting go
// therefore cancels the click.
uint32_t ZTJobManagementView::HandleLeftButton(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    const SPoint point = mouse.GetPoint();
    const std::shared_ptr<ZTJobManagementModel> model = m_model.lock();
    if (event.GetKind() == LeftButtonDownEvent || event.GetKind() == LeftButtonDoubleClickEvent) {
        int32_t row = -1;
        const int32_t code = HitTest(point, row);
        // Set for a press on empty space too; its release then finds no job and ends without
        // effect.
        m_mouseDown = 1;
        m_pressPoint = point;
        const std::shared_ptr<ZTJobInfo> job = model && row >= 0 ? model->GetJobAt(row) : nullptr;
        if (job) {
            if (code == kHitStopButton) job->stopButtonDown = 1;
            if (code == kHitPauseButton) job->pauseButtonDown = 1;
            Invalidate();
            m_pressedRow = row;
            // Held weakly, so a job removed while the button is down is not kept alive by the
            // press.
            m_pressedJob = job;
            m_pressedButton = code;
            // The release belongs to this press wherever it happens.
            SetMouseCapture();
        }
        return 1;
    }
    if (event.GetKind() != LeftButtonUpEvent || !m_mouseDown) return 1;
    m_mouseDown = 0;
    m_pressPoint = SPoint{0, 0};
    // The press is copied to locals and the members are cleared before the capture is released.
    // Should that bring on HandleCaptureLost, it finds nothing pressed and leaves this click
    // alone.
    const int32_t pressedButton = m_pressedButton;
    const std::shared_ptr<ZTJobInfo> job = m_pressedJob.lock();
    m_pressedRow = -1;
    m_pressedJob.reset();
    m_pressedButton = 0;
    ReleaseMouseCapture();
    if (!job) return 1;
    // The list may have changed during the press, so the job is looked up again: pressed at row 3,
    // it may stand at row 2 after a removal above it. A job no longer in the list gets its flags
    // cleared and no event is sent.
    const int32_t pressedRow = RowOf(model, job);
    if (pressedRow < 0) {
        job->stopButtonDown = 0;
        job->pauseButtonDown = 0;
        Invalidate();
        return 1;
    }
    int32_t row = -1;
    const int32_t code = HitTest(point, row);
    // A press and release on the body of one row also match, with kHitNone; kind then stays null
    // and nothing is sent.
    if (row == pressedRow && code == pressedButton) {
        ZTIdentifier* kind = nullptr;
        if (code == kHitStopButton) {
            job->stopButtonDown = 0;
            kind = &JobStopButtonEvent;
        } else if (code == kHitPauseButton) {
            job->pauseButtonDown = 0;
            kind = &JobPauseButtonEvent;
        }
        Invalidate();
        if (kind) {
            // The down flag is already cleared here, so a listener that changes the job or the
            // list meets no half-finished press. The index sent is the current one, not that of
            // the press.
            ZTEvent notice(kind->Get());
            notice.GetParameters().SetIntValue(JobRowIndexKey, pressedRow);
            DispatchEvent(notice);
        }
        return 1;
    }
    // Released somewhere else: both flags are cleared, since just one was set and clearing the
    // other does no harm.
    job->stopButtonDown = 0;
    job->pauseButtonDown = 0;
    Invalidate();
    return 1;
}

// Compares the pointers, so two jobs with equal contents stay distinct. Gives -1 for a null model,
// a null job or a job not in the list.
int32_t ZTJobManagementView::RowOf(const std::shared_ptr<ZTJobManagementModel>& model,
                                   const std::shared_ptr<ZTJobInfo>& job) const {
    if (!model || !job) return -1;
    for (int32_t i = 0; i < model->GetCount(); ++i)
        if (model->GetJobAt(i) == job) return i;
    return -1;
}

// Ends a press without sending an event. After a normal release the members are already clear, and
// resetting them again changes nothing.
uint32_t ZTJobManagementView::HandleCaptureLost(ZTEvent& event) {
    // A press whose release will not come springs back.
    if (m_mouseDown && m_pressedRow >= 0) {
        if (const auto job = m_pressedJob.lock()) {
            job->stopButtonDown = 0;
            job->pauseButtonDown = 0;
        }
        Invalidate();
    }
    m_mouseDown = 0;
    m_pressedRow = -1;
    m_pressedJob.reset();
    m_pressedButton = 0;
    return ZTView::HandleCaptureLost(event);
}

// ---- Functions on the scroll view's content ----

std::shared_ptr<ZTView> CreateJobListView() {
    // The list is completed before it becomes the content of the scroll view and gets its timer.
    // The scroll view is what is returned, so callers reach the list through
    // ZTScrollView::GetContentView.
    auto list = std::make_shared<ZTJobManagementView>();
    ZTView::CompleteCreation(list);
    auto scroll = ZTScrollView::Create();
    ZTScrollView::SetContentView(scroll, list);
    ZTScrollView::SetScrollBarPlacement(scroll, 4);
    ZTScrollView::SetDrawsBorder(scroll, 0);
    // The same identifier is compared in HandleTimer, which ignores ticks of other timers.
    list->SetTimer(JobListRedrawTimerId.Get(), ZTTimeSecond(int64_t(100)));
    return scroll;
}

// Expects the content view, not the scroll view that CreateJobListView returns; given any other
// view it does nothing. Follow it with RelayoutJobListView, as the panel does, to fit the content
// height to the new model.
void SetJobListModel(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTJobManagementModel>& model) {
    if (const auto list = AsJobList(view)) list->SetModel(model);
}

void RelayoutJobListView(const std::shared_ptr<ZTView>& view) {
    if (const auto list = AsJobList(view)) list->Relayout();
}

} // namespace Zantor
