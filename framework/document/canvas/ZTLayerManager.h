#pragma once
// The owner of a canvas's layer tree: its root folder and current layer, and the load, save, copy,
// search and iteration of the tree. The tree is stored in "Layer" through the first-child and
// next-sibling links of every row.
#include <cstdint>
#include <memory>

#include "framework/document/render/ZTLayerIterator.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTCanvas;
class ZTDB;
class ZTLayer;
class ZTProgress;
class ZTUuid;

class ZTLayerManager {
public:
    explicit ZTLayerManager(const std::shared_ptr<ZTCanvas>& canvas);
    virtual ~ZTLayerManager();

    void CreateRoot(int32_t width, int32_t height, int32_t channelBytes);
    // The root folder's composite image made width x height at that depth when it is not; kept otherwise.
    void FitRootFolder(int32_t width, int32_t height, int32_t channelBytes);
    // A folder's composite (the root's always) missing a level, or every level, gets a fresh one, to be drawn
    // from the layers.
    void RenewUnreadComposites(int32_t width, int32_t height, int32_t channelBytes);
    std::shared_ptr<ZTLayer> GetRoot() const { return m_root; }
    std::shared_ptr<ZTLayer> GetCurrentLayer() const { return m_current; }
    void SetCurrentLayer(const std::shared_ptr<ZTLayer>& layer, bool deselectOthers, bool& changed);
    // The stored current layer id that named no layer of the tree, saved back until a layer is made current.
    uint32_t GetUnreadCurrentId() const { return m_unreadCurrent; }
    ZTLayerIterator GetLayerIterator() const { return ZTLayerIterator(m_root); }
    int32_t CountLayers(bool withoutMarked) const;
    std::shared_ptr<ZTLayer> FindLayer(uint32_t mainId) const;
    std::shared_ptr<ZTLayer> FindLayerByUuid(const ZTUuid& uuid) const;
    std::shared_ptr<ZTLayer> FindFirstMonochromeFillLayer() const;
    void UpdateClipComposites(int32_t width, int32_t height, int32_t channelBytes);

    void Save(ZTDB& db, bool keep, const std::shared_ptr<ZTProgress>& progress);
    // False when the table or the root's row is missing or cannot be read, and when cancelled; the manager
    // then keeps the tree it had before. A folder whose chain reaches a row that is missing, unreadable,
    // deeper than kMaxLayerDepth or read before keeps that link, and is told (kLayers). The root tells when it
    // has a next sibling (kept as stored) or when a Layer row of the canvas is reached by no link.
    bool Load(ZTDB& db, uint32_t rootId, uint32_t currentId, int32_t canvasWidth, int32_t canvasHeight,
              const std::shared_ptr<ZTProgress>& progress);
    bool LoadRootOnly(ZTDB& db, uint32_t rootId, int32_t canvasWidth, int32_t canvasHeight);

    std::shared_ptr<ZTLayer> CopySubtree(const std::shared_ptr<ZTLayer>& source, const std::shared_ptr<ZTCanvas>& target,
                                         const std::shared_ptr<ZTLayer>& sourceCurrent, bool buildMipmaps, bool fullLevels,
                                         const SRect& rect, bool fill, bool keepIdentity, bool update);
    static std::shared_ptr<ZTLayerManager> CreateCopy(const ZTLayerManager& source, const std::shared_ptr<ZTCanvas>& target,
                                                      bool keepIdentity, bool update);
    static std::shared_ptr<ZTLayerManager> CreateCopyWithMipmaps(const ZTLayerManager& source,
                                                                 const std::shared_ptr<ZTCanvas>& target, const SRect& rect,
                                                                 bool fill, bool fullLevels, bool keepIdentity, bool update);

private:
    std::shared_ptr<ZTLayer> m_root;
    std::shared_ptr<ZTLayer> m_current;
    uint32_t m_unreadCurrent = 0;
    // The root row's stored next-sibling link, written back as read.
    uint32_t m_rootNext = 0;
    std::weak_ptr<ZTCanvas> m_canvas;
};

bool DeselectLayerTree(const std::shared_ptr<ZTLayer>& layer);
int32_t CountLayerTree(const std::shared_ptr<ZTLayer>& layer, bool withoutMarked);
std::shared_ptr<ZTLayer> FindLayerByMainId(const std::shared_ptr<ZTLayer>& layer, uint32_t mainId);
std::shared_ptr<ZTLayer> FindFirstMonochromeFillLayerIn(const std::shared_ptr<ZTLayer>& layer);
bool StepLoadProgress(const std::shared_ptr<ZTProgress>& progress);
void RenewUnreadCompositeTree(const std::shared_ptr<ZTLayer>& folder, bool root, int32_t width, int32_t height,
                              int32_t channelBytes);
void UpdateClipCompositeTree(const std::shared_ptr<ZTLayer>& folder, int32_t width, int32_t height, int32_t channelBytes);

} // namespace Zantor
