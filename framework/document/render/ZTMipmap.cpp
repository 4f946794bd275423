/*
 * Keeps an image with a chain of reduced copies, each half the size of the one before, and stores
 * the chain as linked rows. Level 0 is the full image at scale 100. Reduced levels are filled at
 * once or left stale, and the update methods later reduce the stale parts. InvalidateRect and
 * InvalidateLevels mark pixels stale again. m_lock guards the levels and the colour record;
 * MakeHalfImage and ReduceStaleBlocks do not take it and rely on their callers holding it.
 */
#include "framework/document/render/ZTMipmap.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>

#include "framework/db/ZTChunkStoreSelector.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementLinkEntry.h"
#include "framework/document/render/ZTLayerEffectComposite.h"
#include "framework/document/render/ZTMipmapInfo.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
const ZTString kMipmap("Mipmap");
const ZTString kMipmapInfo("MipmapInfo");
const ZTString kMipmapCount("MipmapCount");
const ZTString kBaseMipmapInfo("BaseMipmapInfo");

std::shared_ptr<ZTElementScheme> SchemeOf(const std::shared_ptr<ZTElement>& owner) {
    auto scheme = owner ? owner->GetScheme() : nullptr;
    auto array = scheme ? scheme->GetArray() : nullptr;
    return array ? array->Find(kMipmap) : nullptr;
}

// Halves a level-0 rectangle once: the near edges round down, the far edges up.
SRect HalveRect(const SRect& r) {
    // Adding the low bit rounds up: 5 gives 3, and 4 stays exact at 2. The sum is 64-bit so that
    // the largest int32_t does not overflow.
    auto up = [](int32_t v) { return int32_t((int64_t(v) + (v & 1)) / 2); };
    return SRect{r.left >> 1, r.top >> 1, up(r.right), up(r.bottom)};
}

SRect ShiftLeft(const SRect& r, int32_t n) {
    // The 64-bit product is formed before HeldCoordinate turns it back into a coordinate, so a
    // large value does not overflow on the way.
    auto s = [n](int32_t v) { return HeldCoordinate(int64_t(v) * (int64_t(1) << n)); };
    return SRect{s(r.left), s(r.top), s(r.right), s(r.bottom)};
}
} // namespace

double MipmapLevelScale(int32_t level) { return 1.0 / double(int64_t(1) << level); }
double MipmapLevelScalePercent(int32_t level) { return MipmapLevelScale(level) * 100.0; }

ZTMipmap::~ZTMipmap() = default;

std::shared_ptr<ZTMipmap> ZTMipmap::Create(const std::shared_ptr<ZTElement>& owner) {
    std::shared_ptr<ZTMipmap> mipmap(new ZTMipmap(ZTElementConstruction{SchemeOf(owner), owner, 0}));
    mipmap->m_self = mipmap;
    return mipmap;
}

std::shared_ptr<ZTElementScheme> ZTMipmap::DeclareTable(ZTElementSchemeArray& schemes) {
    // The level table is declared first because the link parameter below needs its scheme.
    // Parameters are added only to an empty scheme, so declaring twice adds nothing.
    auto info = ZTMipmapInfo::DeclareTable(schemes);
    auto scheme = schemes.FindOrAdd(kMipmap, 0);
    if (scheme->GetParameters().empty()) {
        scheme->SetOwnerKeys(7);
        scheme->AddParameter(kMipmapCount, 1, 0, 1, 0);
        scheme->AddLinkedParameter(kBaseMipmapInfo, info, 4, 1, 0);
    }
    return scheme;
}

std::shared_ptr<ZTMipmap> ZTMipmap::ReadRecord(ZTDB& db, const std::shared_ptr<ZTElement>& owner, uint32_t mainId) {
    auto scheme = SchemeOf(owner);
    ZTDBTable table;
    ZTDBTableRow row;
    if (!db.OpenExistingTable(table, kMipmap) || !FindLinkedElementRow(table, row, scheme, mainId, owner)) return nullptr;
    std::shared_ptr<ZTMipmap> mipmap(new ZTMipmap(ZTElementConstruction{scheme, owner, mainId}));
    mipmap->m_self = mipmap;
    int32_t count = 0;
    uint32_t index = 0;
    row.GetValue(kMipmapCount, &count);
    row.GetValue(kBaseMipmapInfo, ZTDBRecvVariant::Link(&index));
    mipmap->ReadUnknownParameters(db, table, row, false);
    ZTDBTable infoTable;
    if (!db.OpenExistingTable(infoTable, kMipmapInfo)) return mipmap;
    // A damaged chain may name a row twice, or go on past its count; each row is one level at most, and the
    // link not followed is kept.
    std::set<uint32_t> seen;
    // The stored count is clamped before it limits the loop; a negative one gives 0 levels, and
    // the first link is then kept as unread.
    const size_t levels = size_t(std::clamp(count, 0, kMaxLevels));
    while (index != 0) {
        // With count 4 and rows 5, 6, 5 the second 5 stops the loop: two levels are held, and link
        // 5 and count 4 are kept for WriteRecord.
        if (mipmap->m_levels.size() == levels || !seen.insert(index).second) {
            mipmap->m_unreadLevelLink = index;
            mipmap->m_storedCount = count;
            break;
        }
        uint32_t next = 0;
        int32_t status = 0;
        auto level = ZTMipmapInfo::ReadRecord(db, infoTable, index, mipmap, next, status);
        if (!level) break;
        auto image = level->GetOffscreen();
        if (image && status == 2) image->MarkAllUpdated();
        if (image) RegisterElementLink(image, 0);
        mipmap->m_levels.push_back(level);
        index = next;
    }
    // Levels added later for drawing are a cache: until the chain is rebuilt, a save writes it as it was read
    // (also when a damaged link ended it before its count).
    mipmap->m_writesStoredChain = 1;
    mipmap->m_storedLevelCount = int32_t(mipmap->m_levels.size());
    return mipmap;
}

void ZTMipmap::SetColorType(const SPreviewColorRecord& record) {
    ZTAutoCriticalSection hold(m_lock);
    m_colorType = record;
}

SPreviewColorRecord ZTMipmap::GetColorType() {
    ZTAutoCriticalSection hold(m_lock);
    return m_colorType;
}

void ZTMipmap::WriteRecord(ZTDB& db, bool keep) {
    ZTAutoCriticalSection hold(m_lock);
    ZTChunkStoreSelectorSaver saver;
    ZTDBTable infoTable;
    // Three levels read and two more added for drawing give five in m_levels but three written.
    const size_t written = m_writesStoredChain ? std::min(m_levels.size(), size_t(m_storedLevelCount)) : m_levels.size();
    if (m_levelsChanged == 0 && IsRowCurrent()) {
        for (size_t i = 0; i < written; ++i) {
            SetChunkStoreSelector(i == 0 ? 0 : 1);
            if (auto image = m_levels[i]->GetOffscreen()) image->SaveElement(db, keep);
        }
        return;
    }
    ZTDBTable table;
    db.OpenTable(table, kMipmap);
    ZTDBTableRow row;
    bool added = false;
    if (!GetRow(table, keep, row, added)) return;
    // A chain that looped back or went on past its count is written as it was read: its count and that link.
    const uint32_t lastNext = m_writesStoredChain ? m_unreadLevelLink : 0u;
    row.SetValue(kMipmapCount, ZTDBVariant(lastNext != 0 ? m_storedCount : int32_t(written)));
    // With no level to write, the base link falls back to the unread one, so a chain of which
    // nothing was read keeps its start.
    row.SetValue(kBaseMipmapInfo, ZTDBVariant(written == 0 ? lastNext : m_levels[0]->GetMainId()));
    WriteUnknownParameters(db, table, row, added);
    if (written != 0) db.OpenTable(infoTable, kMipmapInfo);
    for (size_t i = 0; i < written; ++i) {
        SetChunkStoreSelector(i == 0 ? 0 : 1);
        // A row holds the id of the next level; the last one holds lastNext, which is 0 unless a
        // stored link was left unfollowed.
        const uint32_t next = i + 1 < written ? m_levels[i + 1]->GetMainId() : lastNext;
        m_levels[i]->WriteRecord(db, infoTable, next, keep);
    }
    ResetDirty(keep);
    // A save with keep set leaves the flag up, so a later save still takes the full path.
    if (!keep) m_levelsChanged = 0;
}

void ZTMipmap::MarkRemoved() {
    {
        ZTAutoCriticalSection hold(m_lock);
        for (auto& level : m_levels) level->MarkRemoved();
    }
    ZTElement::MarkRemoved();
}

void ZTMipmap::UnmarkRemoved() {
    {
        ZTAutoCriticalSection hold(m_lock);
        for (auto& level : m_levels) level->UnmarkRemoved();
    }
    ZTElement::UnmarkRemoved();
}

uint32_t ZTMipmap::GetUnreadLevelLink() {
    ZTAutoCriticalSection hold(m_lock);
    // After a rebuild the field may still hold the old link, but it no longer belongs to the
    // chain.
    return m_writesStoredChain ? m_unreadLevelLink : 0u;
}

int32_t ZTMipmap::GetLevelCount() {
    ZTAutoCriticalSection hold(m_lock);
    return int32_t(m_levels.size());
}

std::shared_ptr<ZTVOffscreen> ZTMipmap::GetLevel(int32_t index) {
    ZTAutoCriticalSection hold(m_lock);
    if (index < 0 || size_t(index) >= m_levels.size()) throw std::out_of_range("invalid vector<T> subscript");
    return m_levels[size_t(index)]->GetOffscreen();
}

std::shared_ptr<ZTVOffscreen> ZTMipmap::GetBaseLevel() { return GetLevel(0); }

double ZTMipmap::GetLevelScale(int32_t index) {
    ZTAutoCriticalSection hold(m_lock);
    if (index < 0 || size_t(index) >= m_levels.size()) throw std::out_of_range("invalid vector<T> subscript");
    return m_levels[size_t(index)]->GetScale();
}

// Picks the coarsest level still at least as detailed as scale, a percentage like the level
// scales. The walk starts at the coarsest level, and finer holds the scale of the level just
// passed. With levels 100, 50, 25 and 12.5, a scale of 30 fails at 12.5 and 25 and stops at 50,
// level 1; exactly 25 gives level 2. Above 100 nothing matches and level 0 is returned, as for an
// empty chain.
int32_t ZTMipmap::FindLevelForScale(double scale) {
    ZTAutoCriticalSection hold(m_lock);
    constexpr double kSmallest = 0.00390625;
    const int32_t count = int32_t(m_levels.size());
    if (count == 0) return 0;
    if (scale <= kSmallest) return count - 1;
    double finer = kSmallest;
    for (int32_t i = count - 1; i >= 0; --i) {
        const double levelScale = m_levels[size_t(i)]->GetScale();
        if (levelScale >= scale && finer < scale) return i;
        finer = levelScale;
    }
    return 0;
}

std::shared_ptr<ZTVOffscreen> ZTMipmap::GetImageForScale(double scale) {
    const int32_t level = FindLevelForScale(scale);
    // The lock was released after the search, so the chain may have shrunk and the index is
    // checked again. An empty chain gives null.
    ZTAutoCriticalSection hold(m_lock);
    return size_t(level) < m_levels.size() ? m_levels[size_t(level)]->GetOffscreen() : nullptr;
}

double ZTMipmap::GetImageScale(const std::shared_ptr<ZTVOffscreen>& image) {
    ZTAutoCriticalSection hold(m_lock);
    for (const auto& level : m_levels)
        if (image && level->GetOffscreen() == image) return level->GetScale();
    return 100.0;
}

void ZTMipmap::ResetToBase(const std::shared_ptr<ZTVOffscreen>& image) {
    ZTAutoCriticalSection hold(m_lock);
    for (auto& level : m_levels) level->MarkRemoved();
    m_levels.clear();
    // Unmarking comes after the marking above, so an image handed back in from the old chain does
    // not end up marked as removed.
    if (image) image->UnmarkRemoved();
    m_levels.push_back(ZTMipmapInfo::Create(GetSelf(), 100.0, image));
    m_levelsChanged = 1;
    m_writesStoredChain = 0;
}

void ZTMipmap::DiscardReducedLevels() {
    ZTAutoCriticalSection hold(m_lock);
    while (m_levels.size() >= 2) {
        m_levels.back()->MarkRemoved();
        m_levels.pop_back();
        m_levelsChanged = 1;
        // The link past the last level read goes with the levels: levels added again are new rows.
        m_unreadLevelLink = 0;
    }
}

void ZTMipmap::ResetLevelOffscreens() {
    ZTAutoCriticalSection hold(m_lock);
    // Level 0 is the image itself, and its blocks are never read from the file again.
    for (size_t i = 1; i < m_levels.size(); ++i) {
        m_levels[i]->ClearOffscreen();
        if (auto image = m_levels[i]->GetOffscreen()) image->MarkAllUpdated();
    }
    m_levelsChanged = 0;
}

// The chain must have a level 0. source gives the size, format and initial colour, while the
// pixels come from level 0. Odd sides round down, 101 to 50.
std::shared_ptr<ZTVOffscreen> ZTMipmap::MakeHalfImage(const std::shared_ptr<ZTVOffscreen>& source, double scale,
                                                      bool fill) {
    auto base = m_levels[0]->GetOffscreen();
    if (!source || !base) return nullptr;
    auto image = ZTVOffscreen::CreateElement(GetSelf());
    image->CopyInitColor(*source);
    image->InitKind(source->GetWidth() * 50 / 100, source->GetHeight() * 50 / 100, source->GetChannelDepth(),
                    source->GetChannelOrder());
    if (image->GetChannelOrder() != source->GetChannelOrder()) return nullptr;
    if (fill) {
        // Each level comes from level 0 at its own factor, so no error builds up from level to level.
        ZTVOffscreen::ReducePow2(image.get(), image->GetBounds(), base.get(), scale * 0.01);
        ZTVOffscreen::DiscardUniformBlocks(image.get());
    } else {
        // Left unfilled, the level is stale all over, and its blocks are reduced when an update
        // method asks for them.
        image->MarkAllUpdated();
    }
    return image;
}

void ZTMipmap::BuildReducedLevels(int32_t width, int32_t height, bool quarter, bool fill) {
    ZTAutoCriticalSection hold(m_lock);
    if (m_levels.empty()) return;
    int32_t w = width, h = height;
    if (w == 0 || h == 0) {
        auto base = m_levels[0]->GetOffscreen();
        w = base ? base->GetWidth() : 0;
        h = base ? base->GetHeight() : 0;
    }
    // target is the index of the last level wanted. Without quarter, it grows while the next level
    // would still have a side of 64 or more: 1000 x 300 gives widths 500, 250 and 125, then 62
    // stops it, so target is 3 if kMaxLevels allows.
    int32_t target = 0;
    if (quarter) {
        target = QuarterLevelCount(w, h) - 1;
    } else {
        while (target < kMaxLevels - 1 && ((w >> (target + 1)) >= 64 || (h >> (target + 1)) >= 64)) ++target;
    }
    // At most one of the two loops runs, and the levels that stay are not refilled.
    while (int32_t(m_levels.size()) - 1 > target) {
        m_levels.back()->MarkRemoved();
        m_levels.pop_back();
        m_levelsChanged = 1;
    }
    while (int32_t(m_levels.size()) - 1 < target && int32_t(m_levels.size()) < kMaxLevels) {
        const double scale = m_levels.back()->GetScale() * 0.5;
        auto image = MakeHalfImage(m_levels.back()->GetOffscreen(), scale, fill);
        if (!image) break;
        m_levels.push_back(ZTMipmapInfo::Create(GetSelf(), scale, image));
        m_levelsChanged = 1;
    }
    // Rebuilt, the chain is written anew.
    if (m_levelsChanged) m_writesStoredChain = 0;
}

void ZTMipmap::AddLevelsUpTo(int32_t last) {
    ZTAutoCriticalSection hold(m_lock);
    if (m_levels.empty()) return;
    while (int32_t(m_levels.size()) - 1 < last && int32_t(m_levels.size()) < kMaxLevels) {
        const auto finer = m_levels.back()->GetOffscreen();
        // Halving a side of 1 would give 0, so the chain may end before last.
        if (!finer || finer->GetWidth() < 2 || finer->GetHeight() < 2) break;
        const double scale = m_levels.back()->GetScale() * 0.5;
        auto image = MakeHalfImage(finer, scale, false);
        if (!image) break;
        m_levels.push_back(ZTMipmapInfo::Create(GetSelf(), scale, image));
        // Raising the flag for cache levels would make WriteRecord rewrite rows that have not
        // changed.
        if (!m_writesStoredChain) m_levelsChanged = 1;
    }
}

void ZTMipmap::InvalidateRect(const SRect& rect, bool withBase) {
    ZTAutoCriticalSection hold(m_lock);
    if (m_levels.empty()) return;
    auto mark = [](const std::shared_ptr<ZTVOffscreen>& image, const SRect& r) {
        if (image && !r.IsEmpty()) image->MarkRectUpdated(r.left, r.top, r.right, r.bottom);
    };
    if (withBase) mark(m_levels[0]->GetOffscreen(), rect);
    SRect r = rect;
    for (size_t i = 1; i < m_levels.size(); ++i) {
        // rect is in level 0 pixels. Rounding outwards at each step keeps partly touched pixels
        // in: 5 to 9 becomes 2 to 5, then 1 to 3.
        r = HalveRect(r);
        mark(m_levels[i]->GetOffscreen(), r);
    }
}

void ZTMipmap::InvalidateLevels(bool skipBase) {
    ZTAutoCriticalSection hold(m_lock);
    for (size_t i = skipBase ? 1 : 0; i < m_levels.size(); ++i)
        if (auto image = m_levels[i]->GetOffscreen()) image->MarkAllUpdated();
}

// rect is in pixels of the coarse level and doubles on the way to fine. A level that is missing or
// has no image does not count as stale.
bool ZTMipmap::AreLevelsUpToDate(int32_t coarse, int32_t fine, const SRect& rect) {
    ZTAutoCriticalSection hold(m_lock);
    SRect r = rect;
    for (int32_t level = coarse; level >= fine; --level) {
        auto image = level >= 0 && size_t(level) < m_levels.size() ? m_levels[size_t(level)]->GetOffscreen() : nullptr;
        if (image && !image->IsRectClean(r.left, r.top, r.right, r.bottom)) return false;
        r = ShiftLeft(r, 1);
    }
    return true;
}

void ZTMipmap::ReduceStaleBlocks(const SRect& rect, int32_t level, const SPreviewColorRecord* record,
                                 int32_t opacity, bool asMask) {
    if (level < 0 || size_t(level) >= m_levels.size()) return;
    auto destination = m_levels[size_t(level)]->GetOffscreen();
    auto base = m_levels[0]->GetOffscreen();
    if (!destination || !base) return;
    const double factor = m_levels[size_t(level)]->GetScale() * 0.01;
    SBlockRenderColorType colorType;
    std::shared_ptr<ZTVOffscreen> source = base;
    if (record) {
        colorType = BlockColorTypeOf(*record);
        // The conversion goes into a copy that shares level 0's blocks until it writes them.
        source = ZTVOffscreen::CreateSharedCopy(base);
        if (!source) return;
    }
    SRect area = rect;
    if (!area.Intersect(destination->GetBounds())) return;
    const int32_t across = destination->GetBlocksAcross();
    // Blocks are 256 pixels a side and the end rounds up: an area from 300 to 600 gives c0 1 and
    // c1 3, so columns 1 and 2. The sum is 64-bit against overflow.
    const int32_t c0 = area.left >> 8, c1 = std::min(across, int32_t((int64_t(area.right) + 255) >> 8));
    const int32_t r0 = area.top >> 8, r1 = std::min(destination->GetBlocksDown(), int32_t((int64_t(area.bottom) + 255) >> 8));
    for (int32_t row = r0; row < r1; ++row) {
        for (int32_t col = c0; col < c1; ++col) {
            const int32_t index = col + row * across;
            const SRect stale = destination->BlockUpdateRect(index);
            // overlap only decides whether the block is touched. The whole stale part is reduced,
            // because the whole block is marked clean below.
            SRect overlap = stale;
            if (stale.IsEmpty() || !overlap.Intersect(rect)) continue;
            if (record) {
                // Back in level 0 pixels: at level 2 a stale part from 0 to 256 covers 0 to 1024.
                // If the conversion fails, the block is skipped and stays stale for the next call.
                SRect region = ShiftLeft(stale, level);
                if (region.Intersect(source->GetBounds()) &&
                    ZTVOffscreen::ApplyColorType(source.get(), colorType, region, opacity, asMask ? 1 : 0) != 1)
                    continue;
            }
            if (ZTVOffscreen::ReducePow2(destination.get(), stale, source.get(), factor) != 1) continue;
            ZTVOffscreen::DiscardBlockIfUniform(destination.get(), index);
            destination->MarkBlockClean(index);
        }
    }
}

void ZTMipmap::UpdateLevelFromBase(const SRect& rect, int32_t level) {
    ZTAutoCriticalSection hold(m_lock);
    ReduceStaleBlocks(rect, level, nullptr, 256, false);
}

void ZTMipmap::UpdateLevelFromBaseThrough(const SRect& rect, int32_t level, const SPreviewColorRecord& record,
                                          int32_t opacity, bool asMask) {
    ZTAutoCriticalSection hold(m_lock);
    // When nothing would be converted, a null record saves the shared copy and the pass over each
    // block. The mask settings count only when asMask is set.
    const bool converts = (asMask && record.mask.binarize != 0) || record.render.index != 0;
    ReduceStaleBlocks(rect, level, converts ? &record : nullptr, opacity, asMask);
}

void ZTMipmap::UpdateLevelWithColorType(const SRect& rect, int32_t level, int32_t opacity) {
    const SPreviewColorRecord record = GetColorType();
    if (record.render.index == 1 || record.render.index == 2) UpdateLevelFromBaseThrough(rect, level, record, opacity, false);
    else UpdateLevelFromBase(rect, level);
}

void ZTMipmap::UpdateMaskLevel(const SRect& rect, int32_t level) {
    const SPreviewColorRecord record = GetColorType();
    if (record.mask.binarize == 0) return UpdateLevelFromBase(rect, level);
    // maskOnly takes over the mask settings alone, so the record's render settings do not reach
    // the mask.
    SPreviewColorRecord maskOnly;
    maskOnly.mask = record.mask;
    UpdateLevelFromBaseThrough(rect, level, maskOnly, 256, true);
}

void ZTMipmap::UpdateLevelsInRect(int32_t target, int32_t sourceLevel, const SRect& rect,
                                  const std::shared_ptr<ZTVOffscreen>& source) {
    ZTAutoCriticalSection hold(m_lock);
    if (sourceLevel < 0 || target <= sourceLevel || size_t(sourceLevel) >= m_levels.size()) return;
    std::shared_ptr<ZTVOffscreen> from = source ? source : m_levels[size_t(sourceLevel)]->GetOffscreen();
    // rect is in pixels of target and is scaled up to the first level written. From level 0 to
    // target 3 the shift is 2: 10 to 20 becomes 40 to 80 at level 1, 20 to 40 at level 2, and 10
    // to 20 again at level 3.
    const int32_t shift = target - sourceLevel - 1;
    SRect r{rect.left << shift, rect.top << shift, rect.right << shift, rect.bottom << shift};
    for (int32_t level = sourceLevel + 1; level <= target && size_t(level) < m_levels.size(); ++level) {
        auto image = m_levels[size_t(level)]->GetOffscreen();
        if (!image || !from) break;
        SRect clipped = r;
        if (clipped.Intersect(image->GetBounds()) &&
            !image->IsRectClean(clipped.left, clipped.top, clipped.right, clipped.bottom) &&
            ZTVOffscreen::ReducePow2(image.get(), clipped, from.get(), 0.5) == 1) {
            image->MarkRectClean(clipped.left, clipped.top, clipped.right, clipped.bottom);
        }
        // A level found clean, or not reduced, still serves as the source for the next one; the
        // source argument replaces only the first.
        from = image;
        r = SRect{r.left >> 1, r.top >> 1, r.right >> 1, r.bottom >> 1};
    }
}

} // namespace Zantor
