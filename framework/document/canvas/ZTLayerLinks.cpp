/*
 * Classifies link layers by the parameters they carry, reads those parameters, and refreshes the
 * picture a link layer shows. UpdateLinkLayer is the entry: a link to a layer of the same tree is
 * rendered by copying the target into a temporary canvas and flattening that, while a link to a
 * file item is handed to the installed loader. Both paths write into the base level of the link's
 * image mipmap and record a status on the layer. A per-thread list of running targets stops links
 * that lead back to themselves. BuildCanvasCopy and FlattenCanvas can also be used alone, and
 * flattening switches effects and visibility on the canvas it is given until it ends.
 */
#include "framework/document/canvas/ZTLayerLinks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/items/ZTCanvasItemFilePath.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTResizableImageDraw.h"
#include "framework/document/render/SImageExportSettings.h"
#include "framework/document/render/ZTCanvasImageExporter.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTLayerIterator.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenBlock.h"

namespace Zantor {

namespace {

constexpr int32_t kFlattenProgressMode = 1;
constexpr uint32_t kFlattenProgressMessage = 0x4F0002;

bool HasItem(const std::shared_ptr<ZTLayer>& layer) { return layer && layer->HasParameter(LayerParam::kLinkedItem); }
bool HasTarget(const std::shared_ptr<ZTLayer>& layer) { return layer && layer->HasParameter(LayerParam::kLinkTarget); }

// Null until SetLinkLayerLoader is called; UpdateItemLink then leaves the images as they are.
std::shared_ptr<ZTLinkLayerLoader> g_linkLoader;

// The targets whose update runs on this thread: one reached again inside its own update would copy and
// flatten itself until the stack ends. Refusing it also fails every update around it, whose picture would
// lack the refused part.
struct SLinkUpdate {
    ZTUuid target;
    // Raised on every running entry when a nested update asks for a target already in the list. It
    // is never lowered; it goes away with its entry.
    bool refused = false;
};
thread_local std::vector<SLinkUpdate> t_linkUpdates;

class LinkUpdateGuard {
public:
    // Enters the target unless it is already running on this thread. If T1 is being updated, T2
    // inside it, and T2's content links to T1 again, the third guard doesn't enter and both
    // running entries are marked, so all three updates end as failed.
    explicit LinkUpdateGuard(const ZTUuid& target) {
        for (const auto& update : t_linkUpdates)
            if (update.target == target) {
                for (auto& outer : t_linkUpdates) outer.refused = true;
                return;
            }
        t_linkUpdates.push_back(SLinkUpdate{target, false});
        m_entered = true;
    }
    // Guards are locals that nest, so the last entry is the one this guard pushed. A guard that
    // was refused pushed nothing and must not pop.
    ~LinkUpdateGuard() {
        if (m_entered) t_linkUpdates.pop_back();
    }
    LinkUpdateGuard(const LinkUpdateGuard&) = delete;
    LinkUpdateGuard& operator=(const LinkUpdateGuard&) = delete;
    bool Entered() const { return m_entered; }
    // Meaningful once the nested work is done: inner guards have popped their entries by then, and
    // back() is this guard's own.
    bool Refused() const { return !m_entered || t_linkUpdates.back().refused; }

private:
    bool m_entered = false;
};

// The image a link layer shows: the base level of its image mipmap.
std::shared_ptr<ZTVOffscreen> LinkImageOf(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZTMipmap> mipmap;
    if (!layer || !layer->GetParameter(LayerParam::kResizableImageMipmap, mipmap) || !mipmap ||
        mipmap->GetLevelCount() == 0)
        return nullptr;
    return mipmap->GetBaseLevel();
}

// Pixels into the link layer's image from its top-left corner; its reduced levels and its black index
// follow.
void CopyIntoLinkImage(const std::shared_ptr<ZTLayer>& layer, ZTVOffscreen& image, ZTVOffscreen& pixels) {
    const SRect bounds = image.GetBounds();
    ZTVOffscreen::CopyRect(&image, 0, 0, bounds.right, bounds.bottom, &pixels, 0, 0, 0);
    std::shared_ptr<ZTMipmap> mipmap;
    // The base level has just been written, so only the levels derived from it are stale; hence
    // the false.
    if (layer->GetParameter(LayerParam::kResizableImageMipmap, mipmap) && mipmap) mipmap->InvalidateRect(bounds, false);
    MeasureResizableBlackIndex(layer);
}

// What a flattening switches for its export, put back however it ends: the layers' effect records (their
// caches with them) while the settings leave the effects out, the current layer while they hide it. Each change reaches the composites over
// the whole canvas.
class FlattenedLook {
public:
    // Works on the given canvas itself, not on a copy, and notes what it changes so that the
    // destructor can undo exactly that.
    FlattenedLook(const std::shared_ptr<ZTCanvas>& canvas, const SImageExportSettings& settings) : m_canvas(canvas) {
        const auto manager = canvas->GetLayerManager();
        if (settings.layerEffects == 0) {
            ZTLayerIterator it(manager->GetRoot());
            std::shared_ptr<ZTLayer> layer;
            while (it.Next(layer)) {
                auto record = GetLayerEffectInfo(layer);
                if (!record) continue;
                // The list takes over the record before the parameter is removed, which keeps the
                // record and its caches alive until it is put back.
                m_detached.emplace_back(layer, std::move(record));
                layer->RemoveParameter(LayerParam::kLayerEffect);
                Changed(layer);
            }
        }
        const auto current = manager->GetCurrentLayer();
        // Only a visible current layer is hidden and remembered, so the destructor never shows one
        // that was hidden beforehand.
        if (settings.showCurrentLayer == 0 && current && current->IsVisible()) {
            m_hidden = current;
            current->SetVisible(false);
            Changed(current);
        }
    }
    ~FlattenedLook() {
        if (m_hidden) {
            m_hidden->SetVisible(true);
            Changed(m_hidden);
        }
        for (const auto& [layer, record] : m_detached) {
            layer->SetParameter(LayerParam::kLayerEffect, record);
            Changed(layer);
        }
    }
    FlattenedLook(const FlattenedLook&) = delete;
    FlattenedLook& operator=(const FlattenedLook&) = delete;

private:
    void Changed(const std::shared_ptr<ZTLayer>& layer) const {
        layer->NotifyChanged();
        layer->NotifyRectChanged(SRect{0, 0, m_canvas->GetWidthInPixels(), m_canvas->GetHeightInPixels()}, layer, 1);
    }

    std::shared_ptr<ZTCanvas> m_canvas;
    std::vector<std::pair<std::shared_ptr<ZTLayer>, std::shared_ptr<ZTLayerEffectInfo>>> m_detached;
    std::shared_ptr<ZTLayer> m_hidden;
};

} // namespace

// Two parameters decide the kind: a target alone links to a layer of the same canvas, an item
// alone to a whole item, both together to one layer inside an item. IsItemLink covers the last
// two, IsLinkLayer all three.
bool IsSameCanvasLayerLink(const std::shared_ptr<ZTLayer>& layer) { return HasTarget(layer) && !HasItem(layer); }
bool IsWholeItemLink(const std::shared_ptr<ZTLayer>& layer) { return HasItem(layer) && !HasTarget(layer); }
bool IsItemLayerLink(const std::shared_ptr<ZTLayer>& layer) { return HasItem(layer) && HasTarget(layer); }
bool IsItemLink(const std::shared_ptr<ZTLayer>& layer) { return HasItem(layer); }
bool IsLinkLayer(const std::shared_ptr<ZTLayer>& layer) { return HasItem(layer) || HasTarget(layer); }

bool HasLinkValue(const std::shared_ptr<ZTLayer>& layer) { return layer && layer->HasParameter(LayerParam::kLinkValue); }

// A layer that isn't a link gives 0, the same as a link whose option is 0.
uint32_t GetLinkOption(const std::shared_ptr<ZTLayer>& layer) {
    if (!IsSameCanvasLayerLink(layer) && !IsItemLink(layer)) return 0;
    return layer->GetUIntOrZero(LayerParam::kLinkOption);
}

bool GetLinkTargetUuid(const std::shared_ptr<ZTLayer>& layer, ZTUuid& out) {
    return layer && layer->GetParameter(LayerParam::kLinkTarget, out);
}

// Needs a nonzero link option besides the target: with option 0 the result is null even if the
// layer exists. UpdateSameCanvasLink doesn't come through here and pays no heed to the option.
std::shared_ptr<ZTLayer> GetLinkTargetLayer(const std::shared_ptr<ZTCanvas>& canvas, const std::shared_ptr<ZTLayer>& layer) {
    ZTUuid target;
    if (!canvas || !canvas->GetLayerManager() || !GetLinkOption(layer) || !GetLinkTargetUuid(layer, target))
        return nullptr;
    return canvas->GetLayerManager()->FindLayerByUuid(target);
}

std::shared_ptr<ZTCanvasItemFilePath> AsFilePathItem(const std::shared_ptr<ZTCanvasItemBase>& item) {
    return std::dynamic_pointer_cast<ZTCanvasItemFilePath>(item);
}

// False for a layer without an item and for an item that isn't a file path; out keeps its former
// value then.
bool GetLinkedFilePath(const std::shared_ptr<ZTLayer>& layer, ZTString& out) {
    SCanvasItemLink link;
    if (!layer || !layer->GetParameter(LayerParam::kLinkedItem, link)) return false;
    const auto item = AsFilePathItem(link.item);
    if (!item) return false;
    out = item->GetFilePath();
    return true;
}

std::shared_ptr<ZTLinkLayerLoader> GetLinkLayerLoader() { return g_linkLoader; }
void SetLinkLayerLoader(const std::shared_ptr<ZTLinkLayerLoader>& loader) { g_linkLoader = loader; }

bool GetLinkText(const std::shared_ptr<ZTLayer>& layer, ZTString& out) {
    return layer && layer->GetParameter(LayerParam::kLinkText, out);
}

// An override, once present, is the only source: if it can't be read, the ordinary value isn't
// tried. HasLinkValue doesn't look at the override, so an override alone doesn't make
// UpdateItemLink load by value.
bool GetLinkValue(const std::shared_ptr<ZTLayer>& layer, double& out) {
    if (!layer) return false;
    if (layer->HasParameter(LayerParam::kLinkValueOverride)) return layer->GetParameter(LayerParam::kLinkValueOverride, out);
    return layer->GetParameter(LayerParam::kLinkValue, out);
}

bool GetLinkDateTime(const std::shared_ptr<ZTLayer>& layer, SDateTime& out) {
    return layer && layer->GetParameter(LayerParam::kLinkDateTime, out);
}

bool GetLinkFileValue(const std::shared_ptr<ZTLayer>& layer, int32_t& out) {
    return layer && layer->GetParameter(LayerParam::kLinkFileValue, out);
}

bool GetLinkRenderSettings(const std::shared_ptr<ZTLayer>& layer, ZTLinkLayerRenderSettings& out) {
    return layer && layer->GetParameter(LayerParam::kLinkRenderSettings, out);
}

void SetLinkLayerStatus(const std::shared_ptr<ZTLayer>& layer, int32_t status) {
    if (layer) layer->SetParameter(LayerParam::kLinkStatus, LinkLayerStatus{status});
}

// False means that no status has been recorded, which differs from a recorded 0 for success.
bool GetLinkLayerStatus(const std::shared_ptr<ZTLayer>& layer, int32_t& out) {
    LinkLayerStatus status;
    if (!layer || !layer->GetParameter(LayerParam::kLinkStatus, status)) return false;
    out = status.value;
    return true;
}

// Only a missing file path is a failure. The date and the file value are reset before they are
// read, so a layer lacking them gives defaults instead of what the caller's variables held.
int32_t GetLinkFileInfo(const std::shared_ptr<ZTLayer>& layer, ZTString& path, SDateTime& dateTime, int32_t& fileValue) {
    if (!GetLinkedFilePath(layer, path)) return kLinkStatusFailed;
    dateTime = SDateTime{};
    fileValue = 0;
    GetLinkDateTime(layer, dateTime);
    GetLinkFileValue(layer, fileValue);
    return 0;
}

// Climbs to the topmost parent and searches down from there, so it works on the tree the layer
// belongs to and needs no canvas or manager. The top is compared separately, before the walk.
std::shared_ptr<ZTLayer> FindLayerInTreeByUuid(const std::shared_ptr<ZTLayer>& layer, const ZTUuid& uuid) {
    if (!layer) return nullptr;
    auto top = layer;
    while (auto parent = top->GetParent()) top = parent;
    ZTLayerIterator it(top);
    std::shared_ptr<ZTLayer> walk;
    if (top->GetUuid() == uuid) return top;
    while (it.Next(walk))
        if (walk->GetUuid() == uuid) return walk;
    return nullptr;
}

void UpdateLinkLayer(const std::shared_ptr<ZTLayer>& layer) {
    const auto image = LinkImageOf(layer);
    if (!image || image->GetBounds().IsEmpty()) return;
    if (image->GetBlockCount() > 0) {
        // Looks at the first block alone: if it has no changed area and carries the clear flag,
        // the whole update is left out and the status stays as it was.
        const ZTVOffscreenBlock& first = image->BlockAt(0);
        if (first.GetChangedRect().IsEmpty() && first.TestFlags(ZTVOffscreenBlock::kClear)) return;
    }
    if (IsSameCanvasLayerLink(layer)) UpdateSameCanvasLink(layer);
    else if (IsItemLink(layer)) UpdateItemLink(layer);
}

// Each way out records a status, except when the link has no image to fill. The picture is
// replaced only at the end, so a failed update leaves the former one in place.
void UpdateSameCanvasLink(const std::shared_ptr<ZTLayer>& layer) {
    const auto image = LinkImageOf(layer);
    if (!image) return;
    ZTUuid uuid;
    if (!GetLinkTargetUuid(layer, uuid)) return SetLinkLayerStatus(layer, kLinkStatusFailed);
    // Must live until the function returns: the flattening below may update links inside the copy,
    // and those have to find this target in the list.
    const LinkUpdateGuard guard(uuid);
    if (!guard.Entered()) return SetLinkLayerStatus(layer, kLinkStatusFailed);
    const auto target = FindLayerInTreeByUuid(layer, uuid);
    if (!target) return SetLinkLayerStatus(layer, kLinkStatusFailed);
    // A target without a render image isn't an error: status 0 is recorded and the link's picture
    // isn't touched.
    if (!target->GetRenderOffscreen()) return SetLinkLayerStatus(layer, 0);
    const auto copy = BuildCanvasCopy(nullptr, target);
    if (!copy) return SetLinkLayerStatus(layer, kLinkStatusFailed);
    SImageExportSettings settings;
    InitImageExportSettings(settings, copy, 0);
    // The link's image takes colour pixels whatever kinds of layer the target holds.
    settings.colorMode = SImageExportSettings::kColor;
    const auto flat = FlattenCanvas(copy, settings, 0);
    // A flattened image may exist and still be dropped: if a nested link was refused, its part
    // would be missing from the picture.
    if (!flat || guard.Refused()) return SetLinkLayerStatus(layer, kLinkStatusFailed);
    CopyIntoLinkImage(layer, *image, *flat);
    SetLinkLayerStatus(layer, 0);
}

void UpdateItemLink(const std::shared_ptr<ZTLayer>& layer) {
    const auto image = LinkImageOf(layer);
    if (!image) return;
    const auto loader = GetLinkLayerLoader();
    ZTString path;
    SDateTime dateTime;
    int32_t fileValue = 0;
    // Checked before the loader, so a link without a file path is marked failed even when no
    // loader is installed.
    if (GetLinkFileInfo(layer, path, dateTime, fileValue) != 0) return SetLinkLayerStatus(layer, kLinkStatusFailed);
    // Without a loader nothing can be made; the image stays and no success is recorded.
    if (!loader) return;
    ZTLinkLayerRenderSettings settings;
    GetLinkRenderSettings(layer, settings);
    std::optional<ZTUuid> target;
    ZTUuid uuid;
    // Stays empty for a link to the whole item, which lets the loader tell it from a link to one
    // layer.
    if (GetLinkTargetUuid(layer, uuid)) target = uuid;
    SLinkedImage result;
    if (HasLinkValue(layer)) {
        double value = 0.0;
        if (!GetLinkValue(layer, value)) value = 0.0;
        ZTString text;
        GetLinkText(layer, text);
        loader->LoadLinkedImageAt(result, path, dateTime, fileValue, target, text, value, settings);
    } else {
        loader->LoadLinkedImage(result, path, dateTime, fileValue, target, settings);
    }
    // Pixels are taken only with status 0; an image that comes with another status is ignored.
    // Status 0 without an image is recorded as failed, so success means that the picture was
    // really replaced.
    if (result.status == 0 && result.image) CopyIntoLinkImage(layer, *image, *result.image);
    SetLinkLayerStatus(layer, result.status == 0 && !result.image ? kLinkStatusFailed : result.status);
}

// Copies a layer with everything below it, parent first, so children are appended to a folder
// already in the new tree. Null tells only of the topmost layer: a descendant that can't be copied
// is left out with its own subtree, and its siblings still follow.
std::shared_ptr<ZTLayer> CopyLayerTree(const std::shared_ptr<ZTCanvas>& target, const std::shared_ptr<ZTLayer>& folder,
                                       const std::shared_ptr<ZTLayer>& layer) {
    if (!target || !folder || !layer) return nullptr;
    auto copy = ZTLayer::DuplicateWithMask(target, layer, true, false);
    if (!copy || !folder->AppendChild(copy)) return nullptr;
    if (layer->IsFolder())
        for (int32_t i = 0; i < layer->GetChildCount(); ++i) CopyLayerTree(target, copy, layer->GetChildAt(i));
    return copy;
}

// Builds a separate canvas with the source's size, resolution and colour type, holding either one
// layer's subtree or, without a layer, all of the source's layers. Changes made to it for an
// export don't reach the source's layers.
std::shared_ptr<ZTCanvas> BuildCanvasCopy(const std::shared_ptr<ZTCanvas>& source, const std::shared_ptr<ZTLayer>& layer) {
    auto from = source;
    // The qualified call asks for the owner as an element, here the canvas; the layer's own
    // GetParent gives its folder instead.
    if (!from && layer) from = std::dynamic_pointer_cast<ZTCanvas>(layer->ZTElement::GetParent());
    if (!from || !from->GetLayerManager()) return nullptr;
    auto canvas = ZTCanvas::Create(nullptr);
    canvas->Setup(from->GetWidth(), from->GetHeight(), from->GetResolution(), from->GetChannelBytes());
    canvas->SetDefaultColorType(from->GetDefaultColorType());
    const auto root = canvas->GetLayerManager() ? canvas->GetLayerManager()->GetRoot() : nullptr;
    if (!root) return nullptr;
    if (layer) {
        auto copy = CopyLayerTree(canvas, root, layer);
        if (!copy) return nullptr;
        // A single layer is to appear in full whatever its state in the source, so these flags are
        // cleared, it is made visible and its opacity becomes 256: a layer at 128 comes out at
        // full strength. Only the topmost copy is altered; layers inside a copied folder keep
        // their own settings.
        constexpr uint32_t kHiding = 0x10000 | 0x100000 | 0x200000;
        bool changed = false;
        if (copy->TestAttributeFlags(kHiding)) {
            copy->SetAttributeFlags(kHiding, false);
            changed = true;
        }
        if (!copy->IsVisible()) {
            copy->SetVisible(true);
            changed = true;
        }
        if (copy->GetOpacity() != 256) {
            copy->SetOpacity(256);
            changed = true;
        }
        // One call serves up to three changes.
        if (changed) copy->InvalidateParentComposite();
        ZTLayerIterator it(root);
        std::shared_ptr<ZTLayer> walk;
        while (it.Next(walk))
            if (walk->GetComposite() == 30 && walk->GetRenderOffscreen())
                walk->ReportOffscreenChangeAll(walk->GetRenderOffscreen()->GetBounds(), walk->GetRenderOffscreen(), nullptr);
    } else {
        // The new canvas has its own root, so the source's root isn't copied; its children are put
        // under the new one in the same order.
        const auto sourceRoot = from->GetLayerManager()->GetRoot();
        for (int32_t i = 0; sourceRoot && i < sourceRoot->GetChildCount(); ++i)
            CopyLayerTree(canvas, root, sourceRoot->GetChildAt(i));
    }
    // Comes last, when all the copied layers are in the tree.
    canvas->GetLayerManager()->UpdateClipComposites(canvas->GetWidthInPixels(), canvas->GetHeightInPixels(),
                                                    canvas->GetChannelBytes());
    return canvas;
}

// Exports the canvas to one image. Null comes back without a layer tree, and the caller must also
// expect it from the exporter. With progressOptions 0 no progress is made and the exporter gets a
// null one.
std::shared_ptr<ZTVOffscreen> FlattenCanvas(const std::shared_ptr<ZTCanvas>& canvas, const SImageExportSettings& settings,
                                            int32_t progressOptions) {
    const auto manager = canvas ? canvas->GetLayerManager() : nullptr;
    if (!manager || !manager->GetRoot()) return nullptr;
    // Declared ahead of the exporter so that it is destroyed after it: the look is restored once
    // the export has ended, by return or by exception.
    FlattenedLook look(canvas, settings);
    std::shared_ptr<ZTProgress> progress;
    if (progressOptions != 0) {
        progress = ZTProgress::Create(kFlattenProgressMode, true);
        ZTString message;
        try {
            GetResourceString(message, kFlattenProgressMessage, GetFrameworkResource());
        } catch (const ZTException&) {
            // Without the package or its text the progress only goes without its message.
            message = ZTString();
        }
        ProgressSetMessage(progress, message);
    }
    const int32_t marksOption = 0;
    ZTCanvasImageExporter exporter(canvas, canvas, &settings, marksOption, ZTRGBColor(), ZTString());
    return exporter.Run(std::make_shared<ZTColorManagementInfoset>(), progress);
}

} // namespace Zantor
