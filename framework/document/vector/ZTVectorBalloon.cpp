/*
 * Balloons in one list share their colours, opacity, width and styles through a root, found by
 * walking back over the member links. Getters read through Source, which falls back to the balloon
 * itself, while most setters go through FindRoot and do nothing when no root is found. Selection
 * spreads along tied neighbours, and drawing, filling and hit testing combine the root's flags
 * with the balloon's own. Copying, reading and writing handle the balloon's own stored values, not
 * the ones resolved through the root.
 */
#include "framework/document/vector/ZTVectorBalloon.h"

#include <cmath>

#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/vector/ZTFillStyle.h"
#include "framework/document/vector/ZTVectorDataReader.h"
#include "framework/document/vector/ZTVectorDataWriter.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/foundation/ZTClock.h"

namespace Zantor {

namespace {

// A width below this counts as no outline in HasOutline.
constexpr double kBalloonMinimumWidth = 1e-8;
// Tested against the brush style's styleFlag: a style with this bit is redrawn whole on each Draw,
// whatever the region.
constexpr uint32_t kBalloonAlwaysFull = 0x20;
// The manager kind whose balloons are hit by their line alone.
constexpr int32_t kLineHitKind = 3;

ZTVectorBalloon* AsBalloon(ZTVectorObject* object) { return dynamic_cast<ZTVectorBalloon*>(object); }

} // namespace

// The seed starts from the clock, cut to 32 bits. It is copied and saved with the balloon, so a
// copy or a reloaded balloon keeps the value it had.
ZTVectorBalloon::ZTVectorBalloon() : m_seed(uint32_t(GetTickMilliseconds())) {}
ZTVectorBalloon::~ZTVectorBalloon() = default;

// A balloon without kMember is its own root. The cast gives null both at the start of the list and
// at an object of another kind, and either ends the walk without a root.
ZTVectorBalloon* ZTVectorBalloon::FindRoot() const {
    const ZTVectorBalloon* current = this;
    while (current->balloonFlags & kMember) {
        current = AsBalloon(current->GetPrevLink());
        if (!current) return nullptr;
    }
    return const_cast<ZTVectorBalloon*>(current);
}

const ZTVectorBalloon& ZTVectorBalloon::Source() const {
    const ZTVectorBalloon* root = FindRoot();
    return root ? *root : *this;
}

// The operation must act on one balloon only; passing Select itself would recurse. With A untied
// and B and C tied to their predecessors, a call on B visits B, A, then C.
void ZTVectorBalloon::ForTiedGroup(void (ZTVectorBalloon::*operation)()) {
    // Backwards over the tied chain, then forwards over the tied followers (and a root's members).
    for (ZTVectorBalloon* b = this; b;) {
        (b->*operation)();
        // Tested after the operation, so the untied balloon that heads the chain is still
        // included.
        if (!(b->balloonFlags & kTied)) break;
        b = AsBalloon(b->GetPrevLink());
    }
    // Taken from the balloon the call began on: a root carries its untied members along, a member
    // carries only tied followers.
    const bool root = !(balloonFlags & kMember);
    for (ZTVectorBalloon* b = AsBalloon(GetNextLink()); b; b = AsBalloon(b->GetNextLink())) {
        if (!((b->balloonFlags & kTied) || (root && (b->balloonFlags & kMember)))) break;
        (b->*operation)();
    }
}

void ZTVectorBalloon::SelectOne() { ZTVectorObject::Select(); }
void ZTVectorBalloon::DeselectOne() { ZTVectorObject::Deselect(); }
void ZTVectorBalloon::Select() { ForTiedGroup(&ZTVectorBalloon::SelectOne); }
void ZTVectorBalloon::Deselect() { ForTiedGroup(&ZTVectorBalloon::DeselectOne); }

// A group counts as selected when its root or one of its members is. The base class test is named
// explicitly because the virtual one would start the group search again.
bool ZTVectorBalloon::IsSelected() const {
    const ZTVectorBalloon& root = Source();
    if (root.ZTVectorObject::IsSelected()) return true;
    for (ZTVectorBalloon* b = AsBalloon(root.GetNextLink()); b && (b->balloonFlags & kMember);
         b = AsBalloon(b->GetNextLink()))
        if (b->ZTVectorObject::IsSelected()) return true;
    return false;
}

// Of a selected group only one level answers true: a selected root silences its members, and a
// member answers for itself only while the root is unselected.
bool ZTVectorBalloon::IsSelectedForEdit() const {
    if (!ZTVectorObject::IsSelected()) return false;
    const ZTVectorBalloon* root = FindRoot();
    return !root || root == this || !root->ZTVectorObject::IsSelected();
}

ZTRGBColor ZTVectorBalloon::GetMainColor() const { return Source().mainColor; }
void ZTVectorBalloon::SetMainColor(const ZTRGBColor& color) {
    if (ZTVectorBalloon* root = FindRoot()) root->mainColor = color;
}
ZTRGBColor ZTVectorBalloon::GetSubColor() const { return Source().subColor; }
void ZTVectorBalloon::SetSubColor(const ZTRGBColor& color) {
    if (ZTVectorBalloon* root = FindRoot()) root->subColor = color;
}
ZTRGBColor ZTVectorBalloon::GetDrawColor() const { return Source().subColor; }

double ZTVectorBalloon::GetOpacity() const {
    // Tested on this balloon before the root is consulted, so an own fill is opaque even under a
    // root with kNoFill.
    if (balloonFlags & kOwnFill) return 1.0;
    const ZTVectorBalloon& root = Source();
    return (root.balloonFlags & kNoFill) ? 0.0 : root.opacity;
}

void ZTVectorBalloon::SetOpacity(double value) {
    ZTVectorBalloon* root = FindRoot();
    // With kNoFill the stored opacity is left alone, so it is still there once the flag is
    // cleared.
    if (root && !(root->balloonFlags & kNoFill)) root->opacity = value;
}

double ZTVectorBalloon::GetWidth() const {
    const ZTVectorBalloon& root = Source();
    // Without kOutline the width reads as 0 although m_width keeps its value; SetWidth is ignored
    // in that state too.
    return (root.balloonFlags & kOutline) ? root.m_width : 0.0;
}

void ZTVectorBalloon::SetWidth(double width) {
    ZTVectorBalloon* root = FindRoot();
    if (root && (root->balloonFlags & kOutline)) root->m_width = width;
}

std::shared_ptr<ZTBrushStyle> ZTVectorBalloon::GetBrushStyle() const { return Source().m_brushStyle; }

void ZTVectorBalloon::SetBrushStyle(const std::shared_ptr<ZTBrushStyle>& style) {
    if (ZTVectorBalloon* root = FindRoot()) root->m_brushStyle = RegisterBrushStyle(style);
}

std::shared_ptr<ZTFillStyle> ZTVectorBalloon::GetFillStyle() const {
    return (balloonFlags & kOwnFill) ? m_fillStyle : Source().m_fillStyle;
}

void ZTVectorBalloon::SetFillStyle(const std::shared_ptr<ZTFillStyle>& style) {
    // Same choice as in GetFillStyle, so that a style set here is the one read back.
    ZTVectorBalloon* target = (balloonFlags & kOwnFill) ? this : FindRoot();
    if (target) target->m_fillStyle = RegisterFillStyle(style);
}

// A member is hit by its line or its area, a root by its area alone, unless the manager's kind
// restricts the test to the line.
bool ZTVectorBalloon::HitTest(double x, double y, double tolerance) const {
    if (GetManager() && GetManager()->GetKind() == kLineHitKind) return HitTestByDistance(x, y, tolerance, nullptr);
    if ((balloonFlags & kMember) && HitTestByDistance(x, y, tolerance, nullptr)) return true;
    return ContainsPoint(x, y);
}

// Draw relies on this check before it dereferences the root's brush style.
bool ZTVectorBalloon::HasOutline() const {
    const ZTVectorBalloon& root = Source();
    return (root.balloonFlags & kOutline) && root.m_brushStyle && root.m_width >= kBalloonMinimumWidth;
}

void ZTVectorBalloon::Draw(ZTVectorDraw& drawer, const SRect& region) {
    if (!HasOutline()) return;
    // A pending render or an always-full style lifts the region limit from the walk. The pending
    // mark is cleared only after such a full pass, so a partial one cannot lose it.
    const bool full = GetRenderPending() != 0 || (Source().m_brushStyle->styleFlag & kBalloonAlwaysFull);
    const bool drawDabs = true, checkOwnership = true;
    WalkSegments(drawer, full ? nullptr : &region, full, drawDabs, checkOwnership, m_seed, &region);
    if (full) SetRenderPending(0);
}

void ZTVectorBalloon::DrawInRect(ZTVectorDraw& drawer, const SRect& rect) {
    if (HasOutline()) DrawOutlineOf(drawer, rect);
}

void ZTVectorBalloon::AddToFillPath(ZTVectorPathSink& sink) {
    if (!(Source().balloonFlags & kNoFill)) FeedOutlineOf(sink);
}

// Without kOverlapRule, a point is hidden when a later balloon with kCuts contains it; that search
// stops at the first object that is not a balloon.
bool ZTVectorBalloon::IsPointDrawable(double x, double y) const {
    if (!(balloonFlags & kOverlapRule)) {
        for (ZTVectorBalloon* b = AsBalloon(GetNextLink()); b; b = AsBalloon(b->GetNextLink()))
            if ((b->balloonFlags & kCuts) && b->ContainsPoint(x, y)) return false;
        return true;
    }
    // The overlap rule looks at the whole list, both sides and all kinds. A kOwnFill balloon draws
    // only where another object covers the point, and one without that flag only where none does.
    const ZTVectorObject* first = this;
    while (first->GetPrevLink()) first = first->GetPrevLink();
    for (const ZTVectorObject* o = first; o; o = o->GetNextLink())
        if (o != this && o->ContainsPoint(x, y)) return (balloonFlags & kOwnFill) != 0;
    return !(balloonFlags & kOwnFill);
}

void ZTVectorBalloon::CopyKindData(const ZTVectorObject& other) {
    const auto* balloon = dynamic_cast<const ZTVectorBalloon*>(&other);
    if (!balloon) return;
    // The flags come across whole, so a copied member is still a member and takes its root from
    // its new place in the list.
    balloonFlags = balloon->balloonFlags;
    m_brushStyle = AdoptBrushStyle(other, balloon->m_brushStyle);
    m_fillStyle = AdoptFillStyle(other, balloon->m_fillStyle);
    m_width = balloon->m_width;
    m_seed = balloon->m_seed;
}

// The order of reads must match WriteKindData. Styles are stored as ids and looked up here, and a
// width that is infinite or NaN is refused.
void ZTVectorBalloon::ReadKindData(ZTVectorDataReader& reader) {
    balloonFlags = reader.ReadUInt32();
    m_brushStyle = FindBrushStyle(reader.ReadUInt32());
    m_fillStyle = FindFillStyle(reader.ReadUInt32());
    m_width = reader.ReadDouble();
    if (!std::isfinite(m_width)) ZTVectorDataReader::Fail("width not finite");
    m_seed = reader.ReadUInt32();
}

void ZTVectorBalloon::WriteKindData(ZTVectorDataWriter& writer) const {
    writer.WriteUInt32(balloonFlags);
    writer.WriteUInt32(IdOf(m_brushStyle));
    writer.WriteUInt32(IdOf(m_fillStyle));
    writer.WriteDouble(m_width);
    writer.WriteUInt32(m_seed);
}

} // namespace Zantor
