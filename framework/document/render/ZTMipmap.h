#pragma once
// Reduced copies of one project image in a pyramid: level 0 holds the image as is, and every later
// level halves the previous one. Stored as a row of "Mipmap" naming the first row of a chain of
// "MipmapInfo" rows, one per level.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/db/ZTElement.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTCriticalSection.h"

namespace Zantor {

class ZTDB;
class ZTMipmapInfo;
class ZTVOffscreen;

double MipmapLevelScale(int32_t level);
// 100 / 2^level.
double MipmapLevelScalePercent(int32_t level);

class ZTMipmap : public ZTElement {
public:
    static constexpr int32_t kMaxLevels = 9;

    ~ZTMipmap() override;

    // With the owner's "Mipmap" scheme when its file has one.
    static std::shared_ptr<ZTMipmap> Create(const std::shared_ptr<ZTElement>& owner);
    // Declares "MipmapInfo" (and "Offscreen") first; answers "Mipmap".
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    // Null if the table or its row does not exist. Reads at most "MipmapCount" levels along the chain, and
    // never more than kMaxLevels; the chain ends early at a missing or repeated row.
    static std::shared_ptr<ZTMipmap> ReadRecord(ZTDB& db, const std::shared_ptr<ZTElement>& owner, uint32_t mainId);
    void WriteRecord(ZTDB& db, bool keep);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    void MarkRemoved() override;
    void UnmarkRemoved() override;

    int32_t GetLevelCount();
    // The level link the read did not follow (0: none), as it names an earlier level or goes on past the
    // stored count: kept as stored and written back until the levels are built again, for the owner to tell.
    uint32_t GetUnreadLevelLink();
    // Throw std::out_of_range outside the levels.
    std::shared_ptr<ZTVOffscreen> GetLevel(int32_t index);
    std::shared_ptr<ZTVOffscreen> GetBaseLevel();
    double GetLevelScale(int32_t index);
    // The smallest level whose scale (percent) still covers `scale`; the last at or below 1/256 percent,
    // 0 when none covers it or there are no levels.
    int32_t FindLevelForScale(double scale);
    // The image of FindLevelForScale; empty without levels.
    std::shared_ptr<ZTVOffscreen> GetImageForScale(double scale);
    // The scale (percent) of the level showing image; 100 when no level does.
    double GetImageScale(const std::shared_ptr<ZTVOffscreen>& image);
    bool AreLevelsChanged() const { return m_levelsChanged != 0; }
    // The colour-type record the reduced levels are made through; the layer model keeps it in step.
    void SetColorType(const SPreviewColorRecord& record);
    SPreviewColorRecord GetColorType();

    void ResetToBase(const std::shared_ptr<ZTVOffscreen>& image);
    void DiscardReducedLevels();
    // Empties the reduced levels and marks them stale, to be reduced again from level 0, which stays.
    void ResetLevelOffscreens();
    // Width and height 0: those of level 0. fill: the new levels are reduced at once.
    void BuildReducedLevels(int32_t width, int32_t height, bool quarter, bool fill);
    void BuildLevels(int32_t width, int32_t height, bool fill) { BuildReducedLevels(width, height, false, fill); }
    void BuildLevelsToQuarter(int32_t width, int32_t height, bool fill) { BuildReducedLevels(width, height, true, fill); }
    // Adds the reduced levels up to `last` that are missing, as far as the picture halves; each comes stale,
    // to be reduced from level 0 where it is drawn. A mipmap read from a file gets them for drawing only: until it
    // is rebuilt its chain is written as stored (a base alone, or cut by a damaged link).
    void AddLevelsUpTo(int32_t last);
    // The levels BuildLevelsToQuarter keeps of a picture of this size.
    static int32_t QuarterLevelCount(int32_t width, int32_t height) { return width >= 4 && height >= 4 ? 3 : 1; }

    // rect in level-0 pixels; each reduced level marks its halved rectangle stale, level 0 only with base.
    void InvalidateRect(const SRect& rect, bool withBase);
    // Every block of every level stale, level 0 left alone with skipBase.
    void InvalidateLevels(bool skipBase);
    // Levels coarse down to fine (coarse >= fine) hold no stale block under rect, given at level `coarse`
    // and doubled for each finer level; a level without an image passes.
    bool AreLevelsUpToDate(int32_t coarse, int32_t fine, const SRect& rect);
    // Each stale block of the level under rect (level pixels) is reduced again from level 0 over its whole
    // stale region and marked up to date; a block another thread holds stays stale.
    void UpdateLevelFromBase(const SRect& rect, int32_t level);
    // The same, with level 0 seen through the colour-type record (by its mask part with asMask) at the
    // opacity; level 0 itself is left as it is. A record that changes nothing: UpdateLevelFromBase.
    void UpdateLevelFromBaseThrough(const SRect& rect, int32_t level, const SPreviewColorRecord& record,
                                    int32_t opacity, bool asMask);
    // Through the mipmap's own colour type when it is grey or monochrome.
    void UpdateLevelWithColorType(const SRect& rect, int32_t level, int32_t opacity);
    // Through the mask part of the mipmap's colour type when it binarises.
    void UpdateMaskLevel(const SRect& rect, int32_t level);
    // Brings levels source + 1 .. target up to date over rect (in target-level pixels), each from the one
    // before; source null: level `sourceLevel`'s image.
    void UpdateLevelsInRect(int32_t target, int32_t sourceLevel, const SRect& rect,
                            const std::shared_ptr<ZTVOffscreen>& source = nullptr);

private:
    using ZTElement::ZTElement;
    // Under m_lock; record null: level 0 as it is.
    void ReduceStaleBlocks(const SRect& rect, int32_t level, const SPreviewColorRecord* record, int32_t opacity,
                           bool asMask);
    std::shared_ptr<ZTVOffscreen> MakeHalfImage(const std::shared_ptr<ZTVOffscreen>& source, double scale, bool fill);

    std::weak_ptr<ZTMipmap> m_self;
    int32_t m_levelsChanged = 0;
    // Read from a file and not rebuilt since: a save writes the levels read, not those added for drawing.
    int32_t m_writesStoredChain = 0;
    int32_t m_storedLevelCount = 0;
    uint32_t m_unreadLevelLink = 0;
    // The count as stored, kept beside an unread level link.
    int32_t m_storedCount = 0;
    SPreviewColorRecord m_colorType;
    std::vector<std::shared_ptr<ZTMipmapInfo>> m_levels;
    ZTCriticalSection m_lock;
};

} // namespace Zantor
