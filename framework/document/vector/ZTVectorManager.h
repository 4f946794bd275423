#pragma once
// The vector data of a layer (layer parameter 20): its kind (0 plain vector, 1 balloon, 2 the overlay of an
// image-material layer, 3 mask and frame layers) and its stroke, fill and balloon lists. This form keeps
// each list as it was stored and writes it back byte for byte; it neither draws nor takes objects apart.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTBrushStyleManager;
class ZTDB;
class ZTData;
class ZTElement;
class ZTVectorObjectList;

class ZTVectorManager {
public:
    enum List : int32_t { kStroke = 0, kFill = 1, kBalloon = 2, kListCount = 3 };

    ZTVectorManager(const std::weak_ptr<ZTElement>& layer, const std::weak_ptr<ZTBrushStyleManager>& brushStyles,
                    int32_t kind);
    virtual ~ZTVectorManager();
    ZTVectorManager(const ZTVectorManager&) = delete;
    ZTVectorManager& operator=(const ZTVectorManager&) = delete;

    int32_t GetKind() const { return m_kind; }
    std::weak_ptr<ZTBrushStyleManager> GetBrushStyleManager() const { return m_brushStyles; }
    std::shared_ptr<ZTVectorObjectList> GetList(int32_t list) const;
    // Whether any list holds a stream (one that lists no object counts too: streams are not taken apart).
    bool HasObjects() const;

    // Writes the lists into "VectorObjectList"; ids gets each list's element id, 0 for a missing list.
    void WriteLists(ZTDB& db, bool keep, uint32_t ids[kListCount]);
    // An id of 0 reads no list.
    void ReadLists(ZTDB& db, const uint32_t ids[kListCount]);
    // The earlier form, a stream per list held in the layer's row; an empty pointer makes no list.
    void ReadListsFromData(const std::shared_ptr<ZTData> streams[kListCount]);
    // Each list of the source becomes a new list of this manager's layer. Where this manager has a list of
    // its own, replace takes the source's and else its own stays (streams are not merged).
    void CopyFrom(const ZTVectorManager& source, bool replace);
    // Every list is marked removed, so that a save drops its row.
    void MarkListsRemoved();

private:
    std::weak_ptr<ZTElement> m_layer;
    std::weak_ptr<ZTBrushStyleManager> m_brushStyles;
    int32_t m_kind;
    std::shared_ptr<ZTVectorObjectList> m_lists[kListCount];
};

} // namespace Zantor
