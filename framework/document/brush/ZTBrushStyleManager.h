#pragma once
// The brush records of a vector layer: effector curves, brush styles, tip and texture images, tip sets,
// fixed sprays and fill styles, each listed once by weak reference and shared by the layer's objects.
// Stored as a row of "BrushStyleManager" naming the first record of each table, the records chained by
// "NextIndex".
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/db/ZTElement.h"

namespace Zantor {

class ZTBrushEffectorGraphData;
class ZTBrushFixedSpray;
class ZTBrushPatternImage;
class ZTBrushPatternStyle;
class ZTBrushStyle;
class ZTDB;
class ZTFillStyle;

// Takes the first expired slot, else appends; answers the position taken.
template <class T>
size_t AddToWeakList(std::vector<std::weak_ptr<T>>& list, const std::shared_ptr<T>& element) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].expired()) {
            list[i] = element;
            return i;
        }
    list.push_back(element);
    return list.size() - 1;
}

class ZTBrushStyleManager : public ZTElement {
public:
    template <class T>
    struct SList {
        std::vector<std::weak_ptr<T>> list;
        std::vector<std::shared_ptr<T>> loaded;
        // The stored id where the chain found no row: written back after the last element while unread.
        uint32_t unread = 0;
        // The lowest position each MainId was put at since the list last moved: a lookup while a document
        // loads then costs one probe, not a walk of the list.
        std::unordered_map<uint32_t, size_t> positions;

        void Put(size_t position, uint32_t mainId) {
            auto [it, added] = positions.emplace(mainId, position);
            if (!added && position < it->second) it->second = position;
        }
        void Reindex() {
            positions.clear();
            for (size_t i = 0; i < list.size(); ++i)
                if (auto element = list[i].lock()) Put(i, element->GetMainId());
        }
        std::shared_ptr<T> Find(uint32_t mainId) const {
            auto it = positions.find(mainId);
            if (it == positions.end()) return nullptr;
            if (auto element = list[it->second].lock(); element && element->GetMainId() == mainId) return element;
            // The slot expired or was taken again: the first live one in list order.
            for (const auto& slot : list)
                if (auto element = slot.lock(); element && element->GetMainId() == mainId) return element;
            return nullptr;
        }
    };

    ~ZTBrushStyleManager() override;

    // In the owner's file; without a file the manager has no scheme and makes no copies.
    static std::shared_ptr<ZTBrushStyleManager> Create(const std::shared_ptr<ZTElement>& owner);
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    void WriteRecord(ZTDB& db, bool keep);
    // Null if the table or its row does not exist.
    static std::shared_ptr<ZTBrushStyleManager> ReadRecord(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                                           uint32_t mainId);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    void NotifyChanged() override { ++m_changes; }

    // The element whose file the records are made in.
    std::shared_ptr<ZTElement> GetFileOwner() const { return GetParent(); }

    std::shared_ptr<ZTBrushEffectorGraphData> FindGraphData(uint32_t mainId) const;
    std::shared_ptr<ZTBrushStyle> FindBrushStyle(uint32_t mainId) const;
    std::shared_ptr<ZTBrushPatternImage> FindPatternImage(uint32_t mainId) const;
    std::shared_ptr<ZTBrushPatternStyle> FindPatternStyle(uint32_t mainId) const;
    std::shared_ptr<ZTBrushFixedSpray> FindFixedSpray(uint32_t mainId) const;
    std::shared_ptr<ZTFillStyle> FindFillStyle(uint32_t mainId) const;

    // The listed element that equals the source, else a copy newly listed in this file; null without a file.
    std::shared_ptr<ZTBrushEffectorGraphData> FindOrAddGraphData(const ZTBrushEffectorGraphData& source);
    std::shared_ptr<ZTBrushStyle> FindOrAddBrushStyle(const ZTBrushStyle& source);
    std::shared_ptr<ZTBrushPatternImage> FindOrAddPatternImage(const ZTBrushPatternImage& source);
    std::shared_ptr<ZTBrushPatternStyle> FindOrAddPatternStyle(const ZTBrushPatternStyle& source);
    std::shared_ptr<ZTBrushFixedSpray> FindOrAddFixedSpray(const ZTBrushFixedSpray& source);
    std::shared_ptr<ZTFillStyle> FindOrAddFillStyle(const ZTFillStyle& source);

    // Listed pattern styles, a chain of them left unread, or a brush style's pattern link that found no row.
    bool HasPatternStyles() const;
    // A chain, or a loaded brush style's or pattern style's link, that the open could not follow to its row.
    bool HasUnreadElements() const;
    void PurgeExpired();
    void ClearModified();
    void MarkGraphDataReleased();
    // Lets go of the records the open held while it read; a record nothing read names (a writer's leftover,
    // or what a damaged link no longer names) stays listed, and so saved as stored, until the canvas closes.
    void ReleaseLoadedElements();

    int32_t GetChangeCount() const { return m_changes; }
    const SList<ZTBrushEffectorGraphData>& GraphData() const { return m_graphData; }
    const SList<ZTBrushStyle>& BrushStyles() const { return m_brushStyles; }
    const SList<ZTBrushPatternImage>& PatternImages() const { return m_patternImages; }
    const SList<ZTBrushPatternStyle>& PatternStyles() const { return m_patternStyles; }
    const SList<ZTBrushFixedSpray>& FixedSprays() const { return m_fixedSprays; }
    const SList<ZTFillStyle>& FillStyles() const { return m_fillStyles; }

private:
    using ZTElement::ZTElement;
    template <class T, class Copy>
    std::shared_ptr<T> FindOrAdd(SList<T>& list, const T& source, Copy copy);

    std::weak_ptr<ZTBrushStyleManager> m_self;
    int32_t m_changes = 0;
    SList<ZTBrushEffectorGraphData> m_graphData;
    SList<ZTBrushStyle> m_brushStyles;
    SList<ZTBrushPatternImage> m_patternImages;
    SList<ZTBrushPatternStyle> m_patternStyles;
    SList<ZTBrushFixedSpray> m_fixedSprays;
    SList<ZTFillStyle> m_fillStyles;
};

} // namespace Zantor
