// The eight texture slots of the 3D book model: covers, spine and paper edge once, the pages of the
// spreads in view whenever they change, with their neighbours prepared ahead.
#include <algorithm>

#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerBook3DModel.h"
#include "bookview/ZTBookViewerPageImages.h"
#include "framework/gl/ZT3DCOpenGLTextureBuffer.h"

namespace Zantor {

namespace {
// Pages use slots 4 to 7. AssignSpreadTextures clears everything from here up, so a fixed texture
// has to keep a lower slot or it would vanish on a page change.
constexpr size_t kFirstPageSlot = 4;
}

std::shared_ptr<ZT3DITextureBuffer> ZTBookViewerBook3DModel::SlotTexture(int32_t index) const {
    if (index < 0 || index >= kSlotCount) return {};
    return m_textureSlots[size_t(index)];
}

// Fills an empty slot only; a negative page leaves it empty. The page number is stored before the
// bank is asked, so if no texture comes back yet, FillEmptySlots still knows which page the slot
// is waiting for.
void ZTBookViewerBook3DModel::FillSlot(int32_t slot, int32_t page) {
    auto& target = m_textureSlots[size_t(slot)];
    if (target || page < 0 || !m_book) return;
    m_slotPages[size_t(slot)] = page;
    std::shared_ptr<ZTVOffscreen> image;
    m_book->GetLoadedPageImage(image, page);
    target = m_textureBank.GetPageTexture(image, page);
}

// Asks the bank for both pages of a spread that is not shown yet. A page the bank already has an
// entry for is skipped before its image is fetched.
void ZTBookViewerBook3DModel::Prefetch(int32_t spread) {
    for (int32_t page : {m_book->GetRightPageIndex(spread), m_book->GetLeftPageIndex(spread)}) {
        if (page < 0 || m_textureBank.HasEntry(page)) continue;
        std::shared_ptr<ZTVOffscreen> image;
        m_book->GetLoadedPageImage(image, page);
        m_textureBank.RequestPage(image, page);
    }
}

// Takes the one or two spreads in view in either order; b equal to a, or negative, means one. The
// bind flag picks the slots. With bind 0 and spreads 3 and 1, lo is 1 and hi is 3: slots 5 and 7
// get the left and right page of 1, slots 6 and 4 those of 3. With one spread, the second pair
// stays empty.
void ZTBookViewerBook3DModel::AssignSpreadTextures(int32_t a, int32_t b) {
    const bool one = b == a || b < 0;
    const int32_t lo = one ? a : std::min(a, b), hi = one ? a : std::max(a, b);
    for (size_t slot = kFirstPageSlot; slot < m_textureSlots.size(); ++slot) {
        m_textureSlots[slot].reset();
        m_slotPages[slot] = -1;
    }
    if (!m_book) return;
    const bool bind = m_book->GetBind() != 0;
    if (!bind) {
        FillSlot(5, m_book->GetLeftPageIndex(lo));
        FillSlot(7, m_book->GetRightPageIndex(lo));
    } else {
        FillSlot(4, m_book->GetRightPageIndex(lo));
        FillSlot(6, m_book->GetLeftPageIndex(lo));
    }
    if (!one) {
        if (!bind) {
            FillSlot(6, m_book->GetLeftPageIndex(hi));
            FillSlot(4, m_book->GetRightPageIndex(hi));
        } else {
            FillSlot(7, m_book->GetRightPageIndex(hi));
            FillSlot(5, m_book->GetLeftPageIndex(hi));
        }
    }
    // The neighbours lie outside the pair: for 1 and 3, the spread before 1 and the one after 3.
    // When a equals b, these are the next and the previous spread of that one.
    int32_t first = -1, second = -1;
    const bool hasFirst = a < b ? m_book->GetPreviousSpread(first, a) : m_book->GetNextSpread(first, a);
    const bool hasSecond = b > a ? m_book->GetNextSpread(second, b) : m_book->GetPreviousSpread(second, b);
    if (hasFirst) Prefetch(first);
    if (hasSecond) Prefetch(second);
    m_textureBank.Prune();
}

void ZTBookViewerBook3DModel::FillEmptySlots() {
    // Only what the bank has made: a page that is loading or has no image is not read here on every tick.
    for (size_t slot = kFirstPageSlot; slot < m_textureSlots.size(); ++slot)
        if (!m_textureSlots[slot] && m_slotPages[slot] >= 0) m_textureSlots[slot] = m_textureBank.Find(m_slotPages[slot]);
}

// Releases each texture itself before dropping the pointer. Page slots are left alone because
// their textures come from the bank.
void ZTBookViewerBook3DModel::ReleaseFixedTextures() {
    for (int32_t slot : {kSpineSlot, kPaperEdgeSlot, kRightCoverSlot, kLeftCoverSlot}) {
        auto& texture = m_textureSlots[size_t(slot)];
        if (texture) texture->Release();
        texture.reset();
    }
}

void ZTBookViewerBook3DModel::InitTextures() {
    // A new book or a restarted timer sets the model up again: what the last set-up made goes first.
    ReleaseFixedTextures();
    m_textureSlots = {};
    if (m_book && m_book->GetSpineImage())
        m_textureSlots[kSpineSlot] = BVTextureBank::CreateTexture(m_book->GetSpineImage());
    m_textureSlots[kPaperEdgeSlot] = BVTextureBank::CreateTexture(RenderResourcePicture(kBookViewerPaperEdgePicture));
    m_currentSpread = 1;
    m_turnPosition = ForwardStart();
    m_textureSlots[kRightCoverSlot].reset();
    m_textureSlots[kLeftCoverSlot].reset();
    if (m_book) {
        if (auto right = m_book->GetRightCoverImage()) m_textureSlots[kRightCoverSlot] = BVTextureBank::CreateTexture(right);
        if (auto left = m_book->GetLeftCoverImage()) m_textureSlots[kLeftCoverSlot] = BVTextureBank::CreateTexture(left);
    }
    // Should the next spread come back as 1 too, only one spread's slots are filled.
    AssignSpreadTextures(1, NextSpreadOrSame(1));
}

} // namespace Zantor
