/*
 * Fills a table of plain C function pointers that lets plug-ins build, walk and edit vector
 * layers. A plug-in gets a layer handle, turns it into a vector handle, and that handle carries a
 * cursor: a current object and a current point on it. The First, Last, Next and Previous entries
 * and the adding entries move the cursor, and the reading and editing entries act on whatever it
 * stands on. Entries first check that the handle is live and answer zero or null when it, the
 * object or the point is absent. Successful edits pass through one helper that marks the layer as
 * changed, while recomputing an object's bounds and refreshing the layer's picture have entries of
 * their own, to be called after the edits.
 */
#include "framework/document/parameters/ZTVectorPlugIn.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/vector/ZTFillStyle.h"
#include "framework/document/vector/ZTVectorBalloon.h"
#include "framework/document/vector/ZTVectorCurve.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/document/vector/ZTVectorSmooth.h"
#include "framework/document/vector/ZTVectorStroke.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

// One size slot and 46 function slots, 376 bytes with 8-byte pointers. Plug-ins find a function by
// its position, so a member added, removed or moved changes what they call; this check catches a
// changed count, not a changed order.
static_assert(sizeof(SVectorFunctionsForPlugIn) == 47 * sizeof(void*));

namespace {

using PlugInEntry::Guarded;

// Set on objects that come in through AddStroke or AddBalloon with a curve type from 0 to 3.
constexpr uint32_t kAddedObject = 0x2000;
// Indexed by the table's curve type: straight, quadratic, cubic, spline. GetObjectInfo turns the
// same bits back into 0 to 3, so the two places must change together.
constexpr uint32_t kCurveKinds[4] = {0x10, 0x20, 0x40, 0x80};
constexpr uint32_t kBalloonAddedBits = 0x100 | 0x20;
constexpr int32_t kBalloonFillComposite = 31;

// The liveness test has to come before the first read of a field, since a plug-in may still hold a
// pointer it has already released. Callers can use the manager of a non-null result without
// testing it again.
ZTWrapVector* LiveVector(ZTWrapVector* handle) {
    return handle && ZTPlugInHandle::IsLive(handle) && handle->manager ? handle : nullptr;
}

// A non-null answer also proves the handle live, which is why callers go on to use the raw handle
// after testing just the object. The same holds for PointOf.
ZTVectorObject* ObjectOf(ZTWrapVector* handle) {
    auto* h = LiveVector(handle);
    return h ? h->currentObject : nullptr;
}

ZTVectorCurve* PointOf(ZTWrapVector* handle) {
    auto* h = LiveVector(handle);
    return h ? h->currentPoint : nullptr;
}

// The stored form holds positions as doubles and handles as floats, and its reader refuses values that are
// no finite number: the entries refuse them too.
bool IsStorablePosition(double x, double y) { return std::isfinite(x) && std::isfinite(y); }
// Handles are narrowed to float, so being finite as a double is not enough: 1e39 is a finite
// double but lies above the float maximum of about 3.4e38, and is refused.
bool IsStorableHandleValue(double v) { return std::isfinite(v) && std::fabs(v) <= double(std::numeric_limits<float>::max()); }

// An edit through the table changes the layer, so that the next save writes its row (and its lists).
int32_t Edited(ZTWrapVector* handle, int32_t result) {
    // The result passes through unchanged, so an entry can end with it. A result of 0 means
    // nothing was edited and leaves the layer unmarked.
    auto* h = LiveVector(handle);
    if (result != 0 && h && h->layer) h->layer->NotifyChanged();
    return result;
}

// Null for a null layer, for a layer without a parent and for a parent that is no canvas.
std::shared_ptr<ZTCanvas> CanvasOfLayer(const std::shared_ptr<ZTLayer>& layer) {
    return layer ? std::dynamic_pointer_cast<ZTCanvas>(layer->ZTElement::GetParent()) : nullptr;
}

// The cursor on an object and its first point; 1 when it stands on one.
int32_t StandOn(ZTWrapVector& h, ZTVectorObject* object) {
    // Both halves of the cursor change together, so the point never belongs to another object. A
    // null object clears both; an object that has no points yet leaves the point null.
    h.currentObject = object;
    h.currentPoint = object ? object->GetFirstCurve() : nullptr;
    return object ? 1 : 0;
}

// Object flags of an added stroke or balloon: other curve types give 0 and drop the flags.
uint32_t AddedFlags(int32_t curveType, int32_t flags) {
    // Curve type 2 with flags 3 gives 0x2000 | 0x40 plus the closed and keep-joins flags. The
    // caller's bits 0x10, 0x20 and 0x40 are ignored here: they describe the pen and go to MakePen,
    // and must not be confused with the curve-kind bits of the same values.
    if (curveType < 0 || curveType > 3) return 0;
    uint32_t result = kAddedObject | kCurveKinds[curveType];
    if (flags & 0x1) result |= ZTVectorObject::kClosed;
    if (flags & 0x2) result |= ZTVectorObject::kKeepJoins;
    return result;
}

// Levels outside 1 to 3 become 0 instead of failing the call.
int32_t ValidAntiAlias(int32_t level) { return level >= 1 && level <= 3 ? level : 0; }

// Pens are set up against the canvas's brush-style manager, which keeps the effector curves; a vector
// manager of no canvas lends its own.
std::shared_ptr<ZTBrushStyleManager> PenStylesOf(const ZTWrapVector& h) {
    // The result can still be null, when the canvas has no manager and the vector manager's weak
    // reference has expired or was never set. Callers have to test it.
    if (auto styles = GetCanvasBrushStyleManager(CanvasOfLayer(h.layer))) return styles;
    return h.manager->GetBrushStyleManager().lock();
}

std::shared_ptr<ZTBrushStyle> MakePen(ZTBrushStyleManager& styles, double rotation, double thickness, int32_t antiAlias,
                                      int32_t flags) {
    // Flags 0x10, 0x20 and 0x40 are the pen's size-by-pressure, thickness-source and
    // rotation-follows-the-pen switches, the same bits GetObjectInfo reports.
    auto style = ZTBrushStyle::Create(nullptr);
    style->SetUpPen(styles, rotation, thickness, antiAlias, (flags & 0x10) != 0, (flags & 0x20) != 0,
                    (flags & 0x40) != 0);
    return style;
}

// Returns a reference so that reading and writing share one mapping. The selector is not
// range-checked; the entries pass the constants 0 to 3.
float& ValueOf(ZTVectorCurve& point, int32_t which) {
    // Values A to D are the point's brush attributes 1, 2, 4 and 6.
    static constexpr int32_t kIndex[4] = {0, 1, 3, 5};
    // The attribute numbers count from one and the array from zero: value D, selector 3, is
    // attribute 6 and sits at index 5.
    return point.attributes[kIndex[which]];
}

// 0.0 also stands for a missing point, so a caller that must tell the two apart can ask
// GetPointPosition, whose result says whether there is a point.
double GetValue(ZTWrapVector* handle, int32_t which) {
    ZTVectorCurve* p = PointOf(handle);
    return p ? double(ValueOf(*p, which)) : 0.0;
}

// The value is kept as a float, so reading it back can differ slightly: 0.1 comes back as about
// 0.1000000015.
int32_t SetValue(ZTWrapVector* handle, int32_t which, double value) {
    ZTVectorCurve* p = PointOf(handle);
    if (!p) return 0;
    ValueOf(*p, which) = float(value);
    return Edited(handle, 1);
}

// Shared by the two layer entries, which differ in the last argument. Everything that can refuse
// the call is tested before the canvas is touched, except the insertion itself.
ZTWrapLayer* AddLayer(ZTWrapLayer* folderHandle, int32_t index, const char16_t* name, int32_t unitCount,
                      int32_t colorIndex, int32_t black, int32_t white, bool balloon) {
    auto folder = PlugInLayerOf(folderHandle);
    auto canvas = folder ? folderHandle->GetCanvas() : nullptr;
    if (!canvas || !folder->IsFolder() || unitCount < 0) return nullptr;
    // The manager is made before it is fetched, because a new vector layer takes it as a weak
    // reference and the canvas is what keeps it alive.
    EnsureCanvasBrushStyleManager(canvas);
    auto styles = GetCanvasBrushStyleManager(canvas);
    const SLayerColorType colorType{colorIndex, uint32_t(black), uint32_t(white)};
    const int32_t w = canvas->GetWidthInPixels(), h = canvas->GetHeightInPixels();
    // The thumbnail size passed is the full canvas size, the same width and height as the layer.
    auto layer = balloon ? CreateBalloonLayer(canvas, w, h, colorType, canvas->GetChannelBytes(), w, h, styles)
                         : CreateVectorLayer(canvas, w, h, colorType, canvas->GetChannelBytes(), w, h, styles);
    // The insertion's own answer replaces the layer, so a failed insertion yields no handle. On
    // success the new handle belongs to the plug-in.
    layer = InsertPlugInLayer(folder, layer, index, name, unitCount);
    return layer ? new ZTWrapLayer(layer, canvas) : nullptr;
}

// ---- entries of the wrapper ----

ZTWrapLayer* AddVectorLayerEntry(ZTWrapLayer* folder, int32_t index, const char16_t* name, int32_t unitCount,
                                 int32_t colorIndex, int32_t black, int32_t white) {
    return Guarded<ZTWrapLayer*>(nullptr, [&] { return AddLayer(folder, index, name, unitCount, colorIndex, black, white, false); });
}

ZTWrapLayer* AddBalloonLayerEntry(ZTWrapLayer* folder, int32_t index, const char16_t* name, int32_t unitCount,
                                  int32_t colorIndex, int32_t black, int32_t white) {
    return Guarded<ZTWrapLayer*>(nullptr, [&] { return AddLayer(folder, index, name, unitCount, colorIndex, black, white, true); });
}

// The handle keeps both the vector manager and the layer: the manager for reading and editing, the
// layer for marking changes and refreshing.
ZTWrapVector* CreateVectorHandleEntry(ZTWrapLayer* handle) {
    return Guarded<ZTWrapVector*>(nullptr, [&]() -> ZTWrapVector* {
        auto layer = PlugInLayerOf(handle);
        auto manager = GetLayerVectorManager(layer);
        return manager ? new ZTWrapVectorManager(manager, layer) : nullptr;
    });
}

// The list is a template argument because a table slot is a plain function pointer: each instance
// has the slot's exact signature, with no room for a list parameter.
template <int32_t List>
int32_t CountEntry(ZTWrapVector* handle) {
    auto* h = LiveVector(handle);
    if (!h) return 0;
    auto objects = h->manager->GetList(List);
    return objects ? objects->GetCount() : 0;
}

// A missing list, or a null first or last object, clears the cursor and answers 0. After a failed
// call the cursor no longer stands where it did before.
template <int32_t List, bool Last>
int32_t PositionEntry(ZTWrapVector* handle) {
    auto* h = LiveVector(handle);
    if (!h) return 0;
    auto objects = h->manager->GetList(List);
    return StandOn(*h, objects ? (Last ? objects->GetLast() : objects->GetFirst()) : nullptr);
}

// The unnamed second parameter is ignored. Points are not part of this call: the cursor ends on
// the new stroke, so AppendPoint calls that follow extend it.
int32_t AddStrokeEntry(ZTWrapVector* handle, int32_t, int32_t curveType, int32_t flags, int32_t antiAlias, double width,
                       double opacity, double rotation, double thickness, uint32_t red, uint32_t green, uint32_t blue) {
    return Guarded<int32_t>(0, [&] {
        auto* h = LiveVector(handle);
        // Tested before the stroke exists, so a refused call leaves the manager's list as it was.
        if (!h || !std::isfinite(width) || !std::isfinite(opacity)) return 0;
        auto styles = PenStylesOf(*h);
        if (!styles) return 0;
        ZTVectorStroke* stroke = h->manager->NewStroke(AddedFlags(curveType, flags));
        if (!stroke) return 0;
        // The stroke is already in the manager when its pen is built. If that throws, the stroke
        // is taken out again before the exception goes on, so that none stays behind without a
        // pen.
        try {
            stroke->SetBrushStyle(MakePen(*styles, rotation, thickness, ValidAntiAlias(antiAlias), flags));
        } catch (...) {
            h->manager->RemoveObject(stroke);
            throw;
        }
        stroke->SetWidth(width);
        stroke->SetOpacity(opacity);
        stroke->SetMainColor(ZTRGBColor(red, green, blue));
        return Edited(handle, StandOn(*h, stroke));
    });
}

// Unlike a stroke, a balloon is still made when no brush-style manager is found; just its pen is
// skipped. Width, rotation and thickness count with an outline, opacity with a fill.
int32_t AddBalloonEntry(ZTWrapVector* handle, int32_t, int32_t curveType, int32_t flags, int32_t antiAlias,
                        double width, double opacity, double rotation, double thickness, int32_t outline,
                        uint32_t lineRed, uint32_t lineGreen, uint32_t lineBlue, int32_t fill, uint32_t fillRed,
                        uint32_t fillGreen, uint32_t fillBlue) {
    return Guarded<int32_t>(0, [&] {
        auto* h = LiveVector(handle);
        if (!h || !std::isfinite(width) || !std::isfinite(opacity)) return 0;
        auto styles = PenStylesOf(*h);
        ZTVectorBalloon* balloon = h->manager->NewBalloon(AddedFlags(curveType, flags));
        if (!balloon) return 0;
        try {
            const int32_t level = ValidAntiAlias(antiAlias);
            // Or-ed in, so flags the new balloon starts with stay set. The outline and no-fill
            // flags are then written in both branches, and so do not depend on those starting
            // flags.
            balloon->balloonFlags |= kBalloonAddedBits;
            balloon->SetMainColor(ZTRGBColor(lineRed, lineGreen, lineBlue));
            balloon->SetSubColor(ZTRGBColor(fillRed, fillGreen, fillBlue));
            if (outline) {
                balloon->balloonFlags |= ZTVectorBalloon::kOutline;
                balloon->SetWidth(width);
                // Flags 0 switch the pen's three pressure and rotation options off, whatever the
                // caller put into bits 0x10, 0x20 and 0x40.
                if (styles) balloon->SetBrushStyle(MakePen(*styles, rotation, thickness, level, 0));
            } else {
                balloon->balloonFlags &= ~ZTVectorBalloon::kOutline;
            }
            if (fill) {
                balloon->balloonFlags &= ~ZTVectorBalloon::kNoFill;
                balloon->SetOpacity(opacity);
                auto style = ZTFillStyle::Create(nullptr);
                // The anti-alias level goes to the fill when there is no outline. With level 2 and
                // an outline, the pen gets 2 and the fill 0; without the outline the fill gets 2.
                style->SetSettings({kBalloonFillComposite, outline ? 0 : level, false, 1.0});
                balloon->SetFillStyle(style);
            } else {
                balloon->balloonFlags |= ZTVectorBalloon::kNoFill;
            }
        } catch (...) {
            h->manager->RemoveObject(balloon);
            throw;
        }
        return Edited(handle, StandOn(*h, balloon));
    });
}

int32_t SmoothObjectsEntry(ZTWrapVector* handle, int32_t strength, int32_t smoothCorners) {
    return Guarded<int32_t>(0, [&] {
        auto* h = LiveVector(handle);
        if (!h) return 0;
        // The tolerance grows with the square of the strength from a floor of 0.2: strength 1
        // gives 0.2, 2 gives 0.4, 3 gives 0.9. The product starts with a double, so large
        // strengths do not overflow an integer.
        const double tolerance = std::max(0.2, 0.1 * strength * strength);
        ZTVectorSmooth smooth;
        SRect changed{0, 0, 0, 0};
        smooth.Smooth(*h->manager, strength, tolerance, 1, smoothCorners, changed);
        // The objects any handle of the layer stood on may be gone.
        ZTWrapVectorManager::ForgetCursorsOn(h->manager.get());
        // Answers 1 however much was changed. The cursor is gone by now, so the plug-in has to
        // call a First or Last entry before it can read or edit again.
        return Edited(handle, 1);
    });
}

// ---- the service entries, on the handle's cursor ----

int32_t VectorServiceIsVectorLayer(ZTWrapVector* handle) {
    auto* h = LiveVector(handle);
    return h && IsVectorLayer(h->layer) ? 1 : 0;
}

// The whole render rectangle is updated, not the part an edit touched, so one call after a batch
// of edits is enough.
int32_t VectorServiceRefreshLayer(ZTWrapVector* handle) {
    return Guarded<int32_t>(0, [&] {
        auto* h = LiveVector(handle);
        if (!h || !IsVectorLayer(h->layer)) return 0;
        SRect out{0, 0, 0, 0};
        h->layer->UpdateMipmapRectForced(out, h->layer->GetRenderOffscreenRect(), h->layer->GetRenderOffscreen());
        return Edited(handle, 1);
    });
}

int32_t VectorServiceGetPointCount(ZTWrapVector* handle) {
    ZTVectorObject* o = ObjectOf(handle);
    return o ? o->GetCurveCount() : 0;
}

// On an object without points the current point becomes null and the answer is 0, while the object
// stays current.
int32_t EndPoint(ZTWrapVector* handle, bool last) {
    ZTVectorObject* o = ObjectOf(handle);
    if (!o) return 0;
    handle->currentPoint = last ? o->GetLastCurve() : o->GetFirstCurve();
    return handle->currentPoint ? 1 : 0;
}
int32_t VectorServiceFirstPoint(ZTWrapVector* handle) { return EndPoint(handle, false); }
int32_t VectorServiceLastPoint(ZTWrapVector* handle) { return EndPoint(handle, true); }

// Stepping past either end clears the cursor, so Previous cannot return from there. A loop runs
// from FirstStroke while NextObject answers 1, then starts over with a First or Last entry.
int32_t StepObject(ZTWrapVector* handle, bool previous) {
    ZTVectorObject* o = ObjectOf(handle);
    if (!o) return 0;
    return StandOn(*handle, previous ? o->GetPrevLink() : o->GetNextLink());
}
int32_t VectorServiceNextObject(ZTWrapVector* handle) { return StepObject(handle, false); }
int32_t VectorServicePreviousObject(ZTWrapVector* handle) { return StepObject(handle, true); }

// At either end the cursor stays on its point and the answer is 0, unlike StepObject, which loses
// its place.
int32_t StepPoint(ZTWrapVector* handle, bool previous) {
    ZTVectorCurve* p = PointOf(handle);
    if (!p) return 0;
    ZTVectorCurve* next = previous ? p->GetPrevLink() : p->GetNextLink();
    if (!next) return 0;
    handle->currentPoint = next;
    return 1;
}
int32_t VectorServiceNextPoint(ZTWrapVector* handle) { return StepPoint(handle, false); }
int32_t VectorServicePreviousPoint(ZTWrapVector* handle) { return StepPoint(handle, true); }

void VectorServiceGetObjectInfo(ZTWrapVector* handle, SVectorObjectInfoForPlugIn* info) {
    if (!info) return;
    PlugInEntry::Guarded([&] {
        // What the caller sees with no current object: size 48, straight, no bits, brush kind 2,
        // width, opacity and thickness 1, rotation 0. The answer is built in a local and copied
        // out last, so an exception on the way leaves the caller's structure untouched.
        SVectorObjectInfoForPlugIn r{48, 0, 0, 2, 1.0, 1.0, 0.0, 1.0};
        if (ZTVectorObject* o = ObjectOf(handle)) {
            const uint32_t f = o->GetFlags();
            // The lowest set kind bit wins: 0x40 alone gives 2, and no kind bit at all gives 0,
            // the same as straight.
            r.pointKind = (f & 0x10) ? 0 : (f & 0x20) ? 1 : (f & 0x40) ? 2 : (f & 0x80) ? 3 : 0;
            r.bits = ((f & ZTVectorObject::kClosed) ? 1 : 0) | ((f & ZTVectorObject::kKeepJoins) ? 2 : 0);
            r.width = o->GetWidth();
            r.opacity = o->GetOpacity();
            // Without a brush style the defaults for kind, rotation and thickness stand.
            if (auto style = o->GetBrushStyle()) {
                double rotation = 0.0, thickness = 1.0;
                int32_t level = 2;
                uint32_t size = 0, source = 0, follows = 0;
                style->GetShapeSummary(rotation, thickness, level, size, source, follows);
                // Added to the object's own bits: a closed object with joins kept has 3, and with
                // a non-zero size flag it reports 0x13.
                r.bits |= (size ? 0x10 : 0) | (source ? 0x20 : 0) | (follows ? 0x40 : 0);
                r.brushKind = level;
                r.rotation = rotation;
                r.thickness = thickness;
            }
        }
        *info = r;
    });
}

// Any of the three pointers may be null. For an added balloon this is the line colour; its fill
// colour is kept as the sub colour, which this entry does not read.
void VectorServiceGetObjectColor(ZTWrapVector* handle, uint32_t* red, uint32_t* green, uint32_t* blue) {
    ZTVectorObject* o = ObjectOf(handle);
    const ZTRGBColor c = o ? o->GetMainColor() : ZTRGBColor(uint32_t(0), uint32_t(0), uint32_t(0));
    if (red) *red = o ? c.GetRed() : 0;
    if (green) *green = o ? c.GetGreen() : 0;
    if (blue) *blue = o ? c.GetBlue() : 0;
}

void VectorServiceGetObjectBounds(ZTWrapVector* handle, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    ZTVectorObject* o = ObjectOf(handle);
    const SRect b = o ? o->GetBounds() : SRect{0, 0, 0, 0};
    if (left) *left = b.left;
    if (top) *top = b.top;
    if (right) *right = b.right;
    if (bottom) *bottom = b.bottom;
}

// The changed rectangle is dropped: the plug-in gets no area back and calls RefreshLayer itself.
int32_t VectorServiceUpdateObjectBounds(ZTWrapVector* handle) {
    return Guarded<int32_t>(0, [&] {
        ZTVectorObject* o = ObjectOf(handle);
        if (!o) return 0;
        SRect changed{0, 0, 0, 0};
        o->UpdateBounds(changed);
        return Edited(handle, 1);
    });
}

// The position is tested before the point is made, so a refused call leaves no stray point. The
// cursor moves to the new point, ready for its values and handles to be set.
int32_t VectorServiceAppendPoint(ZTWrapVector* handle, double x, double y) {
    return Guarded<int32_t>(0, [&] {
        ZTVectorObject* o = ObjectOf(handle);
        if (!o || !IsStorablePosition(x, y)) return 0;
        ZTVectorCurve* p = o->AppendCurve();
        p->SetPosition(x, y);
        handle->currentPoint = p;
        return Edited(handle, 1);
    });
}

// The result tells a real point at (0, 0) from no point, which writes the same zeros.
int32_t VectorServiceGetPointPosition(ZTWrapVector* handle, double* x, double* y) {
    ZTVectorCurve* p = PointOf(handle);
    if (x) *x = p ? p->GetX() : 0.0;
    if (y) *y = p ? p->GetY() : 0.0;
    return p ? 1 : 0;
}

// When the point has no handle for the index, zeros are written instead of whatever the failed
// call left in the local.
int32_t VectorServiceGetPointIndexed(ZTWrapVector* handle, double* x, double* y, int32_t index) {
    ZTVectorCurve* p = PointOf(handle);
    SPointD c{0, 0};
    const bool answered = p && p->GetControlHandle(c, index);
    if (x) *x = answered ? c.x : 0.0;
    if (y) *y = answered ? c.y : 0.0;
    return answered ? 1 : 0;
}

// The tests run left to right, so the point is touched only if it exists and the numbers are
// finite. A handle index the point refuses gives 0 and leaves the layer unmarked.
int32_t VectorServiceSetPointIndexed(ZTWrapVector* handle, double x, double y, int32_t index) {
    return Guarded<int32_t>(0, [&] {
        ZTVectorCurve* p = PointOf(handle);
        return Edited(handle, p && IsStorablePosition(x, y) && p->SetControlHandle({x, y}, index) ? 1 : 0);
    });
}

double VectorServiceGetPointValueA(ZTWrapVector* handle) { return GetValue(handle, 0); }
int32_t VectorServiceSetPointValueA(ZTWrapVector* handle, double value) { return SetValue(handle, 0, value); }
double VectorServiceGetPointValueB(ZTWrapVector* handle) { return GetValue(handle, 1); }
int32_t VectorServiceSetPointValueB(ZTWrapVector* handle, double value) { return SetValue(handle, 1, value); }
double VectorServiceGetPointValueC(ZTWrapVector* handle) { return GetValue(handle, 2); }
int32_t VectorServiceSetPointValueC(ZTWrapVector* handle, double value) { return SetValue(handle, 2, value); }
double VectorServiceGetPointValueD(ZTWrapVector* handle) { return GetValue(handle, 3); }
int32_t VectorServiceSetPointValueD(ZTWrapVector* handle, double value) { return SetValue(handle, 3, value); }

// Stores the converted value, not the one passed in: setting 0.75 makes GetPointValueB answer
// about 0.4125.
int32_t VectorServiceSetPointValueBByCurve(ZTWrapVector* handle, double v) { return SetValue(handle, 1, PointValueBFromCurve(v)); }

int32_t VectorServiceGetPointFlag(ZTWrapVector* handle) {
    ZTVectorCurve* p = PointOf(handle);
    return p && (p->GetFlags() & ZTVectorCurve::kCorner) ? 1 : 0;
}

int32_t VectorServiceSetPointFlag(ZTWrapVector* handle, int32_t corner) {
    ZTVectorCurve* p = PointOf(handle);
    if (!p) return 0;
    // Changes the corner bit alone and keeps the point's other flags.
    p->SetFlags(corner ? p->GetFlags() | ZTVectorCurve::kCorner : p->GetFlags() & ~ZTVectorCurve::kCorner);
    return Edited(handle, 1);
}

int32_t VectorServiceSetPointTriple(ZTWrapVector* handle, double length, double dirX, double dirY) {
    ZTVectorCurve* p = PointOf(handle);
    // Refused before the casts below, because converting a double outside the float range is
    // undefined.
    if (!p || !IsStorableHandleValue(length) || !IsStorableHandleValue(dirX) || !IsStorableHandleValue(dirY)) return 0;
    p->SetDirectionHandle(float(length), float(dirX), float(dirY));
    return Edited(handle, 1);
}

// The object grows by a point at each of the two positions, at its start or its end, and the curve kind
// fits the new segments.
int32_t VectorServiceAppendSegment(ZTWrapVector* handle, double x1, double y1, double x2, double y2, const void* atStart) {
    return Guarded<int32_t>(0, [&] {
        // In both directions (x1, y1) is the point next to the existing ones and (x2, y2) the new
        // outer end. The pointer atStart is tested for null and never read through.
        ZTVectorObject* o = ObjectOf(handle);
        if (!o || !IsStorablePosition(x1, y1) || !IsStorablePosition(x2, y2)) return 0;
        ZTVectorCurve* first = nullptr;
        ZTVectorCurve* second = nullptr;
        if (atStart) {
            // With existing points A and B the order becomes first, second, A, B, at the positions
            // (x2, y2), (x1, y1), A, B. Inserting them the other way round would cross the new
            // segments.
            second = o->InsertCurveBefore(o->GetFirstCurve());
            first = o->InsertCurveBefore(second);
            first->SetPosition(x2, y2);
            second->SetPosition(x1, y1);
        } else {
            // With existing points A and B the order becomes A, B, first, second, at the positions
            // A, B, (x1, y1), (x2, y2).
            first = o->AppendCurve();
            second = o->AppendCurve();
            first->SetPosition(x1, y1);
            second->SetPosition(x2, y2);
        }
        // The new segments (and, at the end, the one that now leads into them) take the kind's shape.
        if (!atStart && first->GetPrevLink()) first->GetPrevLink()->SmoothControlHandleToNext();
        // Both positions must be set by now, as each handle is fitted towards the following point.
        // At the start, the call on second shapes the segment that runs into the old first point.
        first->SmoothControlHandleToNext();
        second->SmoothControlHandleToNext();
        // The cursor ends on the new outer point, (x2, y2), so repeated calls can go on from
        // there.
        handle->currentPoint = atStart ? o->GetFirstCurve() : o->GetLastCurve();
        return Edited(handle, 1);
    });
}

} // namespace

double PointValueBFromCurve(double v) {
    constexpr double kCurveEnd = 0.65;
    // Written as a negated range so that NaN fails it too. NaN, negative values and values from 1
    // up all give 0.65, which is also what the formula reaches at 1.
    if (!(v >= 0.0 && v < 1.0)) return kCurveEnd;
    // Solves the quadratic Bezier for its parameter: the height is 2t - t², so t = 1 - sqrt(1 -
    // v). The next line is the curve's x at that t. For v = 0.75, t is 0.5 and the result is 0.5 -
    // 0.35 * 0.25 = 0.4125.
    const double t = 1.0 - std::sqrt(1.0 - v);
    return t - 0.35 * t * t;
}

SVectorFunctionsForPlugIn* GetVectorFunctionsForPlugIn() {
    static SVectorFunctionsForPlugIn table;
    static std::once_flag built;
    // Threads that arrive during the first call wait until the table is filled. Every caller gets
    // the same writable table, so a change made through the pointer reaches them all.
    std::call_once(built, [] {
        // Clears the slots first, so a member added to the structure but not assigned below is
        // null.
        table = SVectorFunctionsForPlugIn{};
        table.size = sizeof(table);
        table.AddVectorLayer = &AddVectorLayerEntry;
        // One release function serves layer handles and vector handles alike, which is why the
        // slot takes an untyped pointer.
        table.Release = &ReleaseWrapper;
        table.IsVectorLayer = &VectorServiceIsVectorLayer;
        table.CreateVectorHandle = &CreateVectorHandleEntry;
        table.RefreshLayer = &VectorServiceRefreshLayer;
        table.CountStrokes = &CountEntry<ZTVectorManager::kStroke>;
        table.CountFills = &CountEntry<ZTVectorManager::kFill>;
        table.GetPointCount = &VectorServiceGetPointCount;
        table.FirstStroke = &PositionEntry<ZTVectorManager::kStroke, false>;
        table.LastStroke = &PositionEntry<ZTVectorManager::kStroke, true>;
        table.FirstFill = &PositionEntry<ZTVectorManager::kFill, false>;
        table.LastFill = &PositionEntry<ZTVectorManager::kFill, true>;
        table.FirstPoint = &VectorServiceFirstPoint;
        table.LastPoint = &VectorServiceLastPoint;
        table.NextObject = &VectorServiceNextObject;
        table.PreviousObject = &VectorServicePreviousObject;
        table.NextPoint = &VectorServiceNextPoint;
        table.PreviousPoint = &VectorServicePreviousPoint;
        table.AddStroke = &AddStrokeEntry;
        table.GetObjectInfo = &VectorServiceGetObjectInfo;
        table.GetObjectColor = &VectorServiceGetObjectColor;
        table.GetObjectBounds = &VectorServiceGetObjectBounds;
        table.UpdateObjectBounds = &VectorServiceUpdateObjectBounds;
        table.AppendPoint = &VectorServiceAppendPoint;
        table.GetPointPosition = &VectorServiceGetPointPosition;
        table.GetPointIndexed = &VectorServiceGetPointIndexed;
        table.SetPointIndexed = &VectorServiceSetPointIndexed;
        table.GetPointValueA = &VectorServiceGetPointValueA;
        table.SetPointValueA = &VectorServiceSetPointValueA;
        table.GetPointValueB = &VectorServiceGetPointValueB;
        table.SetPointValueB = &VectorServiceSetPointValueB;
        table.SetPointValueBByCurve = &VectorServiceSetPointValueBByCurve;
        table.GetPointValueC = &VectorServiceGetPointValueC;
        table.SetPointValueC = &VectorServiceSetPointValueC;
        table.GetPointValueD = &VectorServiceGetPointValueD;
        table.SetPointValueD = &VectorServiceSetPointValueD;
        table.GetPointFlag = &VectorServiceGetPointFlag;
        table.SetPointFlag = &VectorServiceSetPointFlag;
        table.SetPointTriple = &VectorServiceSetPointTriple;
        table.AppendSegment = &VectorServiceAppendSegment;
        table.AddBalloonLayer = &AddBalloonLayerEntry;
        table.CountBalloons = &CountEntry<ZTVectorManager::kBalloon>;
        table.FirstBalloon = &PositionEntry<ZTVectorManager::kBalloon, false>;
        table.LastBalloon = &PositionEntry<ZTVectorManager::kBalloon, true>;
        table.AddBalloon = &AddBalloonEntry;
        table.SmoothObjects = &SmoothObjectsEntry;
    });
    return &table;
}

} // namespace Zantor
