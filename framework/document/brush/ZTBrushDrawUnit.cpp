/*
 * Runs one set of brush kernels on a single work slot that holds either a dab to plot or a
 * rectangle to composite. CreateKernels comes first, then Configure and BindStroke for a stroke,
 * then the queueing calls, and EndStroke drops what the stroke held. QueueDab and QueueRect fill
 * the slot under m_lock; ProcessDab and CompositeRect empty it, called either directly by the
 * queueing thread or by the worker loop in RunDrawUnit. The slot is overwritten, not appended to,
 * so earlier work must be finished, for example through WaitIdle, before more is queued.
 */
#include "framework/document/brush/ZTBrushDrawUnit.h"

#include <chrono>
#include <cmath>

#include "framework/document/brush/ZTBrushBlur.h"
#include "framework/document/brush/ZTBrushColorAverage.h"
#include "framework/document/brush/ZTBrushComposite.h"
#include "framework/document/brush/ZTBrushHardnessEffect.h"
#include "framework/document/brush/ZTBrushOffscreenSet.h"
#include "framework/document/brush/ZTBrushPlot.h"
#include "framework/document/brush/ZTBrushWaterEdge.h"
#include "framework/document/brush/ZTDrawBrushTexture.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// The hardness table's shift.
constexpr int32_t kHardnessShift = 10;
// "TextureFlag": the unclamped hardness table, so that the texture clamps.
constexpr uint32_t kTextureUnclampedHardness = 0x200;
// The waiter re-checks the pending flags at least this often.
constexpr auto kIdleRecheck = std::chrono::milliseconds(4);
// Blur radius of a dab whose blur follows its size.
constexpr double kBlurPerRadius = 0.3;
// Slightly above one half, so that a tie blurred by floating-point error still rounds outwards:
// 2.499999995 becomes 3, and -2.5 becomes -3.
constexpr double kRoundHalf = 0.50000001;

int32_t RoundAway(double v) { return int32_t(v < 0 ? v - kRoundHalf : v + kRoundHalf); }

} // namespace

ZTBrushDrawUnit::ZTBrushDrawUnit() = default;
ZTBrushDrawUnit::~ZTBrushDrawUnit() = default;

// m_plot is assigned last and doubles as the "already built" mark, so a call that throws halfway
// is repeated in full next time. The texture and water edge objects are shared between kernels,
// which is why setting them up once in Configure is enough.
void ZTBrushDrawUnit::CreateKernels() {
    if (m_plot) return;
    m_average = std::make_shared<ZTBrushColorAverage>();
    m_texture = std::make_shared<ZTDrawBrushTexture>();
    m_blur = std::make_shared<ZTBrushBlur>();
    m_waterEdge = std::make_shared<ZTBrushWaterEdge>();
    m_composite = std::make_shared<ZTBrushComposite>(m_texture, m_waterEdge);
    m_hardness = std::make_shared<ZTBrushHardnessEffect>(kHardnessShift);
    m_plot = std::make_shared<ZTBrushPlot>(m_hardness, m_average, m_texture, m_blur, m_composite);
}

// Needs the kernels to exist. Clearing m_stop here lets a worker started afterwards run instead of
// leaving its loop at once. With main 0 the plot parameters stay as they were, and the texture is
// set up only if the composite uses it.
void ZTBrushDrawUnit::Configure(const SBrushStrokeSettings& s, int32_t main) {
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_dabPending = m_rectPending = m_stop = 0;
    }
    if (s.textureAtComposite || (main && s.texturePerDab)) m_texture->Setup(s.texture, s.textureOriginX, s.textureOriginY);
    m_composite->SetParameters(s.firstColor, s.colorMode != 0 ? 1 : 0, s.compositeMode, s.lock, s.opacity,
                               s.textureAtComposite, s.textureDensity, s.colorOffsetMode, s.colorOffsetX,
                               s.colorOffsetY, s.twoLevel);
    if (main) {
        const int32_t tableKind = s.texturePerDab && (s.texture.flag & kTextureUnclampedHardness) ? 1 : 0;
        const int32_t tipSource = s.multiImageTip ? 0 : 1;
        m_plot->SetStrokeParameters(s.hardness, s.secondColor, s.maximumMode, s.colorMode, s.texturePerDab,
                                    s.waterEdgeOn, tableKind, tipSource);
    }
    // Only mode 2 needs the blur kernel. Mode 1 still passes 1 to the composite above, but leaves
    // m_mixing at 0, so BindStroke allocates no blur for it.
    m_mixing = s.colorMode == 2 ? 1 : 0;
    m_mixingRadius = m_mixing ? s.mixingBlurRadius : 0;
    if (s.waterEdgeOn) {
        m_waterEdge->SetParameters(s.waterEdgeRadius, s.waterEdgeAlphaPower, s.waterEdgeValuePower, s.waterEdgeBlur);
        // The edge has its parameters but starts disabled, and until it is enabled TakeDirtyRect
        // does not grow its result.
        m_waterEdge->SetEnabled(0);
    } else {
        m_waterEdge->Reset();
    }
}

// Call after Configure, since m_mixing and m_mixingRadius decide here whether the blur is
// allocated. On a return of 0 the other kernels are already bound to the images.
int32_t ZTBrushDrawUnit::BindStroke(const ZTBrushOffscreenSet& set, int32_t destinationHasContent) {
    int32_t maskX = 0, maskY = 0, selectionX = 0, selectionY = 0;
    const auto& mask = set.GetMask(maskX, maskY);
    const auto& selection = set.GetSelection(selectionX, selectionY);
    const auto& work = set.GetWorkImage();
    const auto& color = set.GetColorImage();
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // Every rectangle queued later is clipped to this one.
        m_unitRect = set.GetRect();
    }
    m_waterEdge->SetImages(set.GetStrokeMask(), color, set.GetEdgeImage(), set.GetRect());
    m_composite->SetImages(set.GetTarget(), destinationHasContent, set.GetBaseImage(), set.GetStrokeMask(), color, mask,
                           maskX, maskY);
    m_plot->SetTargets(set.GetBaseImage(), set.GetStrokeMask(), work, selection, selectionX, selectionY);
    if (m_mixing && work) {
        if (!m_blur->Allocate(m_mixingRadius, work->GetChannelOrder())) return 0;
    } else {
        m_blur->Release();
    }
    return 1;
}

// Copies its arguments into the slot, so a worker can plot after the caller's variables have
// changed. A rectangle outside the unit returns early, without setting the pending flag or waking
// anyone.
void ZTBrushDrawUnit::QueueDab(const SBrushDab& dab, const ZTBrushColorMix& colors, double x, double y,
                               const SRect* rect, const ZTRGBColor& color, const ZTChannel& alpha, int32_t sampleOnly,
                               int32_t wake) {
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (rect) {
            m_pendingRect = *rect;
            if (!m_pendingRect.Intersect(m_unitRect)) return;
        } else {
            m_pendingRect = m_unitRect;
        }
        m_dab = dab;
        m_colors = colors;
        m_x = x;
        m_y = y;
        m_color = color;
        m_alpha = alpha;
        m_sampleOnly = sampleOnly;
        if (dab.ribbon) {
            // The drawer advances its live state right after queueing.
            m_ribbon = *dab.ribbon;
            // The copied dab still points at the drawer's state, so it is redirected to the unit's
            // own copy.
            m_dab.ribbon = &m_ribbon;
        }
        // With wake 0 the flag stays clear, so a worker does not take the dab that the caller is
        // about to process itself.
        m_dabPending = wake;
    }
    if (wake) m_condition.notify_all();
}

// Uses the colours and radius of the queued dab, so it must run after QueueDab has stored them.
// With styleBlur set, a radius of 25 gives 0.3 * 25 = 7.5, rounded to a blur of 8.
void ZTBrushDrawUnit::SetMixingParams() {
    const double blur = m_colors.styleBlur ? kBlurPerRadius * m_dab.radius : m_colors.blur;
    m_plot->SetMixing(RoundAway(blur), m_colors.mixColor, m_colors.mixAlpha);
    m_blur->SetMixRatio(m_colors.colorExtension);
}

void ZTBrushDrawUnit::ProcessDab() {
    // The worker already holds this lock when it calls in, which is why the mutex is recursive. It
    // is held for the whole plot, so the slot cannot be refilled meanwhile.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_pendingRect.IsNotEmpty()) {
        m_plot->SetColor(m_color, m_alpha, m_sampleOnly);
        if (m_mixing) SetMixingParams();
        const SBrushDab& d = m_dab;
        // A ribbon needs both a tip and a previous state. A dab with a ribbon but no tip falls
        // through to the plain PlotDab.
        if (d.tip && d.ribbon) {
            SBrushRibbonDab r;
            r.clip = m_pendingRect;
            r.antiAlias = d.antiAlias;
            r.tip = d.tip;
            // End 1 comes from the saved ribbon state and end 2 from this dab, so the piece spans
            // from the previous position to the current one.
            r.x1 = m_ribbon.x;
            r.y1 = m_ribbon.y;
            r.halfWidth1 = m_ribbon.halfWidth;
            r.angle1 = m_ribbon.angle1;
            r.x2 = m_x;
            r.y2 = m_y;
            r.halfWidth2 = d.radius;
            r.angle2 = m_ribbon.angle2;
            r.alongStart = m_ribbon.alongStart;
            r.alongEnd = m_ribbon.alongEnd;
            r.orientation = m_ribbon.quadrant;
            r.mirror = d.mirror;
            r.opacity = d.opacity;
            r.flow = d.flow;
            r.textureDensity = d.textureDensity;
            m_plot->PlotRibbonDab(r);
        } else if (d.tip) {
            m_plot->PlotTipDab(m_x, m_y, m_pendingRect, d.radius, d.tip, d.antiAlias, d.thickness, d.angle, d.direction,
                               d.mirror, d.opacity, d.flow, d.textureDensity);
        } else {
            m_plot->PlotDab(m_x, m_y, m_pendingRect, d.radius, d.antiAlias, d.thickness, d.angle, d.direction,
                            d.opacity, d.flow, d.textureDensity);
        }
    }
    // Cleared even when the rectangle was empty and nothing was plotted; otherwise WaitIdle would
    // never return.
    m_dabPending = 0;
    m_dab.tip.reset();
}

// With wake 0 the caller is expected to run CompositeRect itself. A rectangle that misses the unit
// sets no flag, so there is nothing to wait for.
void ZTBrushDrawUnit::QueueRect(const SRect& rect, int32_t wake) {
    bool queued = false;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_pendingRect = rect;
        if (m_pendingRect.Intersect(m_unitRect)) {
            m_rectPending = wake;
            queued = wake != 0;
        }
    }
    if (queued) m_condition.notify_all();
}

void ZTBrushDrawUnit::CompositeRect() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const SRect r = m_pendingRect;
    if (r.IsNotEmpty()) m_composite->Composite(r.left, r.top, r.right, r.bottom);
    m_rectPending = 0;
}

// The water edge reaches beyond the plotted pixels by its radius. With radius 4, a dirty area from
// 10 to 20 grows to 6 to 24 on both axes. The result is not clipped to the unit rectangle.
SRect ZTBrushDrawUnit::TakeDirtyRect(int32_t grow) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    SRect r = m_plot->TakeDirtyRect();
    if (grow && m_waterEdge->IsEnabled() && r.IsNotEmpty()) {
        const int32_t R = m_waterEdge->GetRadius();
        r.Inflate(R, R);
    }
    return r;
}

// Takes no lock, so call it while no worker is using the kernels. The edge pass runs before the
// work blocks are prepared, both on a local copy of the rectangle.
int32_t ZTBrushDrawUnit::ApplyWaterEdge(const SRect& rect) {
    if (!m_waterEdge) return 0;
    SRect r = rect;
    const int32_t result = m_waterEdge->Apply(r);
    m_plot->PrepareWorkBlocks(r);
    return result;
}

// The swap empties the member before the throw, so the next WaitIdle does not report the same
// failure again.
void ZTBrushDrawUnit::RethrowWorkerFailureLocked() {
    if (!m_workerFailure) return;
    std::exception_ptr failure;
    failure.swap(m_workerFailure);
    std::rethrow_exception(failure);
}

// Relies on a running worker to clear the flags; without one, pending work keeps this looping. The
// wait gives up the lock, which lets the worker in.
void ZTBrushDrawUnit::WaitIdle() {
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    while (!IdleLocked()) {
        m_condition.notify_all();
        m_condition.wait_until(hold, std::chrono::steady_clock::now() + kIdleRecheck, [this] { return IdleLocked(); });
    }
    RethrowWorkerFailureLocked();
}

// The worker tests the stop flag before the pending flags, so work still queued is left undone.
// Call WaitIdle first if it matters.
void ZTBrushDrawUnit::RequestStop() {
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_stop = 1;
    }
    m_condition.notify_all();
}

void ZTBrushDrawUnit::EndStroke() {
    m_texture->Release();
    m_waterEdge->Reset();
    m_composite->ReleaseImages();
    m_plot->Reset();
    m_compositeLock.reset();
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_dab.tip.reset();
    // A failure nobody waited for is dropped, so it cannot surface during the next stroke.
    m_workerFailure = nullptr;
}

std::shared_ptr<ZTBrushColorAverage> ZTBrushDrawUnit::GetColorAverage() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_average;
}

bool ZTBrushDrawUnit::IsDabPending() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_dabPending != 0;
}

bool ZTBrushDrawUnit::IsRectPending() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_rectPending != 0;
}

SRect ZTBrushDrawUnit::GetPendingRect() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_pendingRect;
}

// Affects later queueing only; a rectangle already pending keeps its earlier clipping.
void ZTBrushDrawUnit::SetUnitRect(const SRect& rect) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_unitRect = rect;
}

// Taking the pointer by value keeps the unit alive until the thread ends. The lock is held
// throughout except inside the wait, so other threads reach the slot only while this one sleeps.
void RunDrawUnit(std::shared_ptr<ZTBrushDrawUnit> unit) {
    ZTBrushDrawUnit& u = *unit;
    std::unique_lock<std::recursive_mutex> hold(u.m_lock);
    while (!u.m_stop) {
        if (u.m_dabPending || u.m_rectPending) {
            try {
                if (u.m_dabPending) u.ProcessDab();
                else u.CompositeRect();
            } catch (...) {
                // Kept for the waiter, which rethrows it on the drawer's thread; the slot is freed so that
                // the waiter does not wait for work that will never end.
                u.m_workerFailure = std::current_exception();
                u.m_dabPending = u.m_rectPending = 0;
            }
            u.m_condition.notify_all();
            continue;
        }
        // The wait releases one level of the recursive lock, so this thread must hold it exactly
        // once here.
        u.m_condition.wait(hold, [&u] { return u.m_stop || u.m_dabPending || u.m_rectPending; });
    }
}

} // namespace Zantor
