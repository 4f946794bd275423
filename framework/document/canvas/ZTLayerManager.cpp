#include "framework/document/canvas/ZTLayerManager.h"

#include <set>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/vector/ZTElementChain.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
const ZTString kLayer("Layer");

// One tree load: the rows already read, so that a link back to one of them ends its chain instead of
// looping, and the table and sizes every row is read with.
struct TreeLoad {
    ZTDB& db;
    ZTDBTable& table;
    std::shared_ptr<ZTElementScheme> scheme;
    std::shared_ptr<ZTElement> owner;
    int32_t width, height;
    std::shared_ptr<ZTProgress> progress;
    std::set<uint32_t> seen;
    bool told = false;

    std::shared_ptr<ZTLayer> LoadOne(uint32_t id, uint32_t& next, uint32_t& firstChild, bool linked = true) {
        if (!seen.insert(id).second) return nullptr;
        bool uuidMissing = false;
        auto layer = ZTLayer::Load(db, table, scheme, owner, id, width, height, next, firstChild, uuidMissing, linked);
        // A row not read is followed no further, so another link to it can loop nowhere: it is kept as well.
        if (!layer) seen.erase(id);
        if (layer && uuidMissing) layer->NotifyChanged();
        return layer;
    }

    // The layer keeps the link it could not follow, so that the save writes it back and every open tells alike.
    void KeepUnread(const std::shared_ptr<ZTLayer>& layer, uint32_t link) {
        layer->SetUnreadChildLink(link);
        Tell(layer);
    }
    void Tell(const std::shared_ptr<ZTLayer>& layer) {
        ZTCanvas::NoteUnreadPart(layer, ZTUnreadPart::kLayers);
        told = true;
    }

    // The children of one folder along the next-sibling links, each folder's own children first. A link
    // that reaches no readable row, or one read before, ends the folder's chain there and is kept as stored.
    // False only when cancelled.
    bool LoadChildren(const std::shared_ptr<ZTLayer>& folder, uint32_t first, int32_t depth) {
        for (uint32_t index = first; index != 0;) {
            uint32_t next = 0, firstChild = 0;
            auto child = depth > kMaxLayerDepth ? nullptr : LoadOne(index, next, firstChild);
            if (!child) {
                KeepUnread(folder, index);
                return true;
            }
            folder->AppendChildUnchecked(child);
            if (!StepLoadProgress(progress)) return false;
            // Layers held by a layer that says it holds none: kept through its link, not shown, and told.
            if (firstChild != 0 && !child->IsFolder()) KeepUnread(child, firstChild);
            else if (firstChild != 0 && !LoadChildren(child, firstChild, depth + 1)) return false;
            index = next;
        }
        return true;
    }
};

void SaveLayerTree(ZTDB& db, ZTDBTable& table, bool keep, const std::shared_ptr<ZTProgress>& progress,
                   const std::shared_ptr<ZTLayer>& layer, uint32_t next) {
    const uint32_t unread = layer->GetUnreadChildLink();
    const uint32_t first = layer->GetChildCount() ? layer->GetChildAt(0)->GetMainId() : unread;
    if (progress) ProgressSetPosition(progress, progress->GetPosition() + 1);
    layer->SaveRecord(db, table, keep, next, first);
    for (int32_t i = 0; i < layer->GetChildCount(); ++i) {
        const uint32_t after = i + 1 < layer->GetChildCount() ? layer->GetChildAt(i + 1)->GetMainId() : unread;
        SaveLayerTree(db, table, keep, progress, layer->GetChildAt(i), after);
    }
}
} // namespace

ZTLayerManager::ZTLayerManager(const std::shared_ptr<ZTCanvas>& canvas) : m_canvas(canvas) {}
ZTLayerManager::~ZTLayerManager() = default;

void ZTLayerManager::CreateRoot(int32_t width, int32_t height, int32_t channelBytes) {
    m_root = ZTLayer::CreateWithOffscreen(m_canvas.lock(), width, height, channelBytes, width, height);
    m_root->SetTypeFlags(LayerBits::kTypeCanvasOwned, true);
    m_current = m_root;
}

void ZTLayerManager::FitRootFolder(int32_t width, int32_t height, int32_t channelBytes) {
    if (!m_root) return;
    auto image = m_root->GetRenderOffscreen();
    if (image && image->GetWidth() == width && image->GetHeight() == height && image->GetChannelDepth() == channelBytes)
        return;
    auto fitted = ZTVOffscreen::CreateElement(m_root);
    fitted->InitColor(width, height, channelBytes);
    m_root->SetRenderOffscreen(fitted, true);
    m_root->SetThumbnailRefresh(width, height);
}

void ZTLayerManager::SetCurrentLayer(const std::shared_ptr<ZTLayer>& layer, bool deselectOthers, bool& changed) {
    changed = false;
    if (deselectOthers && DeselectLayerTree(m_root)) changed = true;
    m_current = layer;
    m_unreadCurrent = 0;
    if (layer && !layer->IsSelected()) {
        layer->SetSelected(true);
        changed = true;
    }
}

void ZTLayerManager::RenewUnreadComposites(int32_t width, int32_t height, int32_t channelBytes) {
    RenewUnreadCompositeTree(m_root, true, width, height, channelBytes);
}

int32_t ZTLayerManager::CountLayers(bool withoutMarked) const { return CountLayerTree(m_root, withoutMarked); }
std::shared_ptr<ZTLayer> ZTLayerManager::FindLayer(uint32_t mainId) const { return FindLayerByMainId(m_root, mainId); }

std::shared_ptr<ZTLayer> ZTLayerManager::FindLayerByUuid(const ZTUuid& uuid) const {
    ZTLayerIterator it(m_root);
    std::shared_ptr<ZTLayer> layer;
    while (it.Next(layer))
        if (layer->GetUuid() == uuid) return layer;
    return nullptr;
}

std::shared_ptr<ZTLayer> ZTLayerManager::FindFirstMonochromeFillLayer() const {
    return FindFirstMonochromeFillLayerIn(m_root);
}

void ZTLayerManager::UpdateClipComposites(int32_t width, int32_t height, int32_t channelBytes) {
    UpdateClipCompositeTree(m_root, width, height, channelBytes);
}

void ZTLayerManager::Save(ZTDB& db, bool keep, const std::shared_ptr<ZTProgress>& progress) {
    if (!m_root) return;
    ZTDBTable table;
    db.OpenTable(table, kLayer);
    SaveLayerTree(db, table, keep, progress, m_root, m_rootNext);
}

bool ZTLayerManager::Load(ZTDB& db, uint32_t rootId, uint32_t currentId, int32_t canvasWidth, int32_t canvasHeight,
                          const std::shared_ptr<ZTProgress>& progress) {
    auto canvas = m_canvas.lock();
    auto scheme = canvas && canvas->GetScheme() && canvas->GetScheme()->GetArray()
                      ? canvas->GetScheme()->GetArray()->Find(kLayer)
                      : nullptr;
    ZTDBTable table;
    if (!scheme || !db.OpenExistingTable(table, kLayer)) return false;
    TreeLoad load{db, table, scheme, canvas, canvasWidth, canvasHeight, progress, {}, false};
    uint32_t next = 0, firstChild = 0;
    auto root = load.LoadOne(rootId, next, firstChild, false);
    // Without its root folder no layer of the file can be reached, and a save would unlink them all; a root
    // that says it is no folder could hold no layer the user adds.
    if (!root || !root->IsFolder()) return false;
    if (!StepLoadProgress(progress)) return false;
    if (firstChild != 0 && !load.LoadChildren(root, firstChild, 1)) return false;
    if (ProgressIsCancelled(progress)) return false;
    // A root with a next sibling, or rows no link reached, is a tree that shows only part of the file's layers.
    if (next != 0) load.Tell(root);
    // Rows no link reached (a sibling link into another folder, a root id naming an inner folder leave them).
    if (!load.told && AnyOwnedRowUnreached(table, scheme, canvas, load.seen)) load.Tell(root);
    // Only a finished load replaces the tree held; the layers it could not reach are kept through their links.
    m_root = root;
    m_rootNext = next;
    m_current = FindLayer(currentId);
    m_unreadCurrent = m_current ? 0 : currentId;
    RenewUnreadComposites(canvasWidth, canvasHeight, canvas->GetChannelBytes());
    if (m_root && m_root->GetRenderOffscreen()) {
        auto image = m_root->GetRenderOffscreen();
        UpdateClipComposites(image->GetWidth(), image->GetHeight(), image->GetChannelDepth());
    }
    return true;
}

bool ZTLayerManager::LoadRootOnly(ZTDB& db, uint32_t rootId, int32_t canvasWidth, int32_t canvasHeight) {
    auto canvas = m_canvas.lock();
    auto scheme = canvas && canvas->GetScheme() && canvas->GetScheme()->GetArray()
                      ? canvas->GetScheme()->GetArray()->Find(kLayer)
                      : nullptr;
    ZTDBTable table;
    if (!scheme || !db.OpenExistingTable(table, kLayer)) return false;
    TreeLoad load{db, table, scheme, canvas, canvasWidth, canvasHeight, nullptr, {}, false};
    uint32_t next = 0, firstChild = 0;
    m_root = load.LoadOne(rootId, next, firstChild, false);
    return true;
}

std::shared_ptr<ZTLayer> ZTLayerManager::CopySubtree(const std::shared_ptr<ZTLayer>& source,
                                                     const std::shared_ptr<ZTCanvas>& target,
                                                     const std::shared_ptr<ZTLayer>& sourceCurrent, bool buildMipmaps,
                                                     bool fullLevels, const SRect& rect, bool fill, bool keepIdentity,
                                                     bool update) {
    auto copy = ZTLayer::DuplicateWithMask(target, source, keepIdentity, update);
    if (source == sourceCurrent) m_current = copy;
    if (buildMipmaps) {
        if (fullLevels) copy->BuildMipmaps(rect, fill);
        else copy->UpdateMipmapsToQuarter(rect, fill);
    }
    for (int32_t i = 0; i < source->GetChildCount(); ++i)
        copy->AppendChildUnchecked(CopySubtree(source->GetChildAt(i), target, sourceCurrent, buildMipmaps, fullLevels,
                                               rect, fill, keepIdentity, update));
    return copy;
}

std::shared_ptr<ZTLayerManager> ZTLayerManager::CreateCopy(const ZTLayerManager& source,
                                                           const std::shared_ptr<ZTCanvas>& target, bool keepIdentity,
                                                           bool update) {
    auto manager = std::make_shared<ZTLayerManager>(target);
    if (source.m_root)
        manager->m_root = manager->CopySubtree(source.m_root, target, source.m_current, false, false, SRect{0, 0, 0, 0},
                                               false, keepIdentity, update);
    return manager;
}

std::shared_ptr<ZTLayerManager> ZTLayerManager::CreateCopyWithMipmaps(const ZTLayerManager& source,
                                                                      const std::shared_ptr<ZTCanvas>& target,
                                                                      const SRect& rect, bool fill, bool fullLevels,
                                                                      bool keepIdentity, bool update) {
    auto manager = std::make_shared<ZTLayerManager>(target);
    if (!source.m_root) return manager;
    manager->m_root = manager->CopySubtree(source.m_root, target, source.m_current, true, fullLevels, rect, fill,
                                           keepIdentity, update);
    if (auto image = manager->m_root->GetRenderOffscreen())
        manager->UpdateClipComposites(image->GetWidth(), image->GetHeight(), image->GetChannelDepth());
    return manager;
}

bool DeselectLayerTree(const std::shared_ptr<ZTLayer>& layer) {
    if (!layer) return false;
    bool any = layer->IsSelected();
    layer->SetSelected(false);
    for (int32_t i = 0; i < layer->GetChildCount(); ++i) any = DeselectLayerTree(layer->GetChildAt(i)) || any;
    return any;
}

int32_t CountLayerTree(const std::shared_ptr<ZTLayer>& layer, bool withoutMarked) {
    if (!layer) return 0;
    int32_t count = withoutMarked && layer->TestTypeFlags(LayerBits::kTypeCanvasOwned) ? 0 : 1;
    for (int32_t i = 0; i < layer->GetChildCount(); ++i) count += CountLayerTree(layer->GetChildAt(i), withoutMarked);
    return count;
}

std::shared_ptr<ZTLayer> FindLayerByMainId(const std::shared_ptr<ZTLayer>& layer, uint32_t mainId) {
    if (!layer) return nullptr;
    if (layer->GetMainId() == mainId) return layer;
    for (int32_t i = 0; i < layer->GetChildCount(); ++i)
        if (auto found = FindLayerByMainId(layer->GetChildAt(i), mainId)) return found;
    return nullptr;
}

std::shared_ptr<ZTLayer> FindFirstMonochromeFillLayerIn(const std::shared_ptr<ZTLayer>& layer) {
    if (!layer) return nullptr;
    if (IsMonochromeFillLayer(layer)) return layer;
    for (int32_t i = 0; i < layer->GetChildCount(); ++i)
        if (auto found = FindFirstMonochromeFillLayerIn(layer->GetChildAt(i))) return found;
    return nullptr;
}

bool StepLoadProgress(const std::shared_ptr<ZTProgress>& progress) {
    if (!progress) return true;
    if (ProgressIsCancelled(progress)) return false;
    ProgressSetPosition(progress, progress->GetPosition() + 1);
    return true;
}

void RenewUnreadCompositeTree(const std::shared_ptr<ZTLayer>& folder, bool root, int32_t width, int32_t height,
                              int32_t channelBytes) {
    if (!folder || !folder->IsFolder()) return;
    for (int32_t i = 0; i < folder->GetChildCount(); ++i)
        RenewUnreadCompositeTree(folder->GetChildAt(i), false, width, height, channelBytes);
    auto mipmap = folder->GetRenderMipmap();
    // Only a folder's picture drawn from layers it holds is a cache: one stored without a picture, or holding no
    // layer (a layer read as a folder may keep its own pixels there), is left as stored. The root always has one.
    if (!root && (!mipmap || folder->GetChildCount() == 0)) return;
    // A chain that ends before the levels the composite keeps left the others unread.
    bool whole = mipmap && mipmap->GetLevelCount() >= ZTMipmap::QuarterLevelCount(width, height);
    for (int32_t n = 0; whole && n < mipmap->GetLevelCount(); ++n) whole = mipmap->GetLevel(n) != nullptr;
    if (whole) return;
    // The composite only caches what the layers draw: one with a level left unread is drawn afresh.
    auto fresh = ZTVOffscreen::CreateElement(folder);
    fresh->InitColor(width, height, channelBytes);
    folder->SetRenderOffscreen(fresh, true);
    folder->UpdateMipmapsToQuarter(SRect{0, 0, width, height}, false);
    folder->NotifyChanged();
}

void UpdateClipCompositeTree(const std::shared_ptr<ZTLayer>& folder, int32_t width, int32_t height,
                             int32_t channelBytes) {
    if (!folder) return;
    bool aboveClips = false;
    for (int32_t i = folder->GetChildCount() - 1; i >= 0; --i) {
        const auto& child = folder->GetChildAt(i);
        const bool clipsWithBase = child->IsClipping() && child->GetClipBase() != nullptr;
        if (aboveClips && !clipsWithBase) {
            if (!child->GetClipCompositeOffscreen()) child->CreateClipComposite(width, height, channelBytes);
        } else if (child->GetClipCompositeOffscreen()) {
            child->ReleaseClipComposite();
        }
        if (child->IsFolder()) UpdateClipCompositeTree(child, width, height, channelBytes);
        aboveClips = clipsWithBase;
    }
}

} // namespace Zantor
