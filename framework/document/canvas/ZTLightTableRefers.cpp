/*
 * Builds light-table entries from layers and merges the lists of two layers.
 * BuildLightTableReferInfo writes the identity first, then placement and appearance through the
 * Store helpers. MergeLightTableRefers reads both lists, uses that builder for the target's own
 * entry and leaves out source entries whose identifier is already present. A non-zero source
 * number sets a layer's own entry apart from the rest.
 */
#include "framework/document/canvas/ZTLightTableRefers.h"

#include <optional>

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerLinks.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/render/ZTLightTableReferInfo.h"

namespace Zantor {

namespace {

constexpr int32_t kTintComposite = 37;

// The defaults, no rotation and 100 percent scale with handle and position at zero, are what a
// layer without the link option gets.
struct SImagePlacement {
    double angle = 0, scaleX = 100, scaleY = 100;
    SPointD handle{0, 0}, position{0, 0};
};

// The placement of the layer's image material; scales in percent like the entry's defaults.
bool ReadImagePlacement(const std::shared_ptr<ZTLayer>& layer, SImagePlacement& out) {
    const auto info = layer->GetResizableImageInfo(LayerParam::kResizableImage);
    if (!info) return false;
    out.angle = info->Angle;
    // A stored factor of 0.5 becomes 50 here.
    out.scaleX = info->ScaleX * 100.0, out.scaleY = info->ScaleY * 100.0;
    out.handle = SPointD{info->PivotX, info->PivotY};
    out.position = SPointD{info->PositionX, info->PositionY};
    return true;
}

void StorePlacement(ZTLightTableReferInfo& entry, const SImagePlacement& p) {
    entry.SetValues(p.angle, p.scaleX, p.scaleY);
    entry.SetPlacement(p.handle, p.position);
}

void StoreAppearance(ZTLightTableReferInfo& entry, const std::shared_ptr<ZTLayer>& layer) {
    entry.SetVisible(layer->IsVisible() ? 1 : 0);
    entry.SetOpacity(layer->GetOpacity());
    entry.SetParameterValue(int32_t(GetLayerDrawColorEnable(layer)));
    entry.SetSpecialMode(layer->GetComposite() == kTintComposite ? 1 : 0);
    ZTRGBColor main, sub;
    // Both colours are read before either is stored because SetColors takes them as a pair. With
    // neither present the entry's colours are not touched.
    const bool hasMain = GetLayerDrawColor(layer, main), hasSub = GetLayerSubDrawColor(layer, sub);
    // A colour the layer lacks is stored as the default colour beside the one it has.
    if (hasMain || hasSub) entry.SetColors(hasMain ? main : ZTRGBColor(), hasSub ? sub : ZTRGBColor());
}

bool IsSelf(const std::shared_ptr<ZTLightTableReferInfo>& entry) { return entry && entry->sourceNumber != 0; }

bool HasEqual(const ZTLightTableReferList& list, const ZTLightTableReferInfo& entry) {
    const auto key = entry.GetIdentifier();
    for (const auto& e : list)
        if (e && e->GetIdentifier().IsEqual(key)) return true;
    return false;
}

} // namespace

ZTLightTableReferList GetLightTableRefers(const std::shared_ptr<ZTLayer>& layer) {
    ZTLightTableReferList list;
    if (layer) layer->GetParameterLightTableRefers(LayerParam::kLightTableRefers, list);
    return list;
}

bool BuildLightTableReferInfo(ZTLightTableReferInfo& entry, const std::shared_ptr<ZTLayer>& layer, int32_t selfFlag) {
    if (!layer) return false;
    if (GetLinkOption(layer)) {
        ZTUuid target;
        ZTString path;
        const bool hasTarget = GetLinkTargetUuid(layer, target);
        const bool hasPath = GetLinkedFilePath(layer, path);
        if (!hasTarget && !hasPath) return true;
        entry.SetIdentifier(hasPath ? std::optional<ZTString>(path) : std::nullopt,
                            hasTarget ? std::optional<ZTUuid>(target) : std::nullopt, layer->GetUuid());
        entry.SetSourceNumber(selfFlag);
        SImagePlacement placement;
        // The identifier and source number have already been replaced at this point; only what
        // follows is skipped.
        if (!ReadImagePlacement(layer, placement)) return true;
        StorePlacement(entry, placement);
        entry.SetPending(0);
        StoreAppearance(entry, layer);
        return true;
    }
    entry.SetIdentifier(std::nullopt, std::nullopt, layer->GetUuid());
    entry.SetSourceNumber(selfFlag);
    StorePlacement(entry, SImagePlacement{});
    StoreAppearance(entry, layer);
    // Pending is 1 for a layer without the link option and 0 for a link layer whose placement
    // could be read.
    entry.SetPending(1);
    return true;
}

void MergeLightTableRefers(const std::shared_ptr<ZTLayer>& target, const std::shared_ptr<ZTLayer>& source) {
    if (!target || !source) return;
    ZTLightTableReferList list = GetLightTableRefers(target);
    const ZTLightTableReferList from = GetLightTableRefers(source);
    // An empty source list leaves the target's list untouched, its own entry included.
    if (from.empty()) return;
    size_t sourceSelf = from.size();
    for (size_t i = 0; i < from.size(); ++i)
        if (IsSelf(from[i])) {
            sourceSelf = i;
            break;
        }
    std::shared_ptr<ZTLightTableReferInfo> self;
    // The entry is saved in self before the erase, and the loop must end there because erasing
    // invalidates the iterator.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (IsSelf(*it)) {
            self = *it;
            list.erase(it);
            break;
        }
    if (sourceSelf < from.size()) {
        auto fresh = std::make_shared<ZTLightTableReferInfo>();
        if (BuildLightTableReferInfo(*fresh, target, 1)) self = fresh;
    }
    // The source's entries are copied: the two layers' lists change independently afterwards.
    const auto append = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            if (from[i] && !HasEqual(list, *from[i])) list.push_back(std::make_shared<ZTLightTableReferInfo>(*from[i]));
    };
    // The target's own entry takes the position the source's own entry had among the source's
    // entries. With target [A, T] and source [B, S, A], T is taken out, B is appended, the fresh
    // entry for the target follows, and the second A is dropped as a duplicate: [A, B, fresh].
    // HasEqual looks at the growing list, so repeats within the source are dropped too.
    append(0, sourceSelf);
    if (sourceSelf < from.size()) {
        if (self) list.push_back(self);
        append(sourceSelf + 1, from.size());
    }
    // The work was done on a local vector, so the target's list changes only with this store.
    target->SetParameter(LayerParam::kLightTableRefers, list);
}

} // namespace Zantor
