/*
 * Turns a binding record into a page list shown as spreads, and serves page images from a bounded
 * cache. Load copies the checked values, Normalise pads the list, and then the first images are
 * preloaded; the spread arithmetic relies on the even count and on m_bind differing from m_start.
 * GetPageImage is the loading path: a look under m_pageLock, the page's Loading flag, room made in
 * the cache, the slow read outside the lock, then the store. The GetLoaded methods never start a
 * load, so pixel sizes and cover thickness count only images already held.
 */
#include "bookview/ZTBookViewerBook.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bookview/SBookViewerBindingDescription.h"
#include "bookview/ZTBookViewerPageImages.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Written as a negation so that inverted rectangles count as empty too.
bool IsEmptyRect(const SRect& r) { return !(r.left < r.right && r.top < r.bottom); }

// zeroTaken admits 0, which suits a thickness but not a width or height. NaN and infinity fail the
// first test.
bool UsableSize(double value, bool zeroTaken) {
    return std::isfinite(value) && (value > 0 || (zeroTaken && value == 0)) && value <= ZTBookViewerBook::kLargestSize;
}

// The largest book: every size at the bound and every sheet the description holds, a blank page added on
// either side. Its diagonal squared, which the model's camera takes in single precision, stays far inside it.
constexpr double kLargestThickness =
    2 * ZTBookViewerBook::kLargestSize +
    (ZTBookViewerBook::kLargestSize + 0.1) * double((SBookViewerBindingDescription::kPageCapacity + 2) / 2);
// The thickness bound is about 5.03e8 (2e6 for the covers plus 501 sheets of 1e6), larger than
// width or height, so three times its square, about 7.6e17, bounds the squared diagonal.
static_assert(3 * kLargestThickness * kLargestThickness < 1e-6 * double(std::numeric_limits<float>::max()));

// Reads an image file, answering empty for a file the readers refuse or cannot open.
std::shared_ptr<ZTVOffscreen> ReadImageQuietly(const ZTString& path, bool& failed) {
    failed = false;
    try {
        return ReadImageFileWithDefaults(path);
    } catch (const ZTException&) {
        // Unreadable (missing since, a folder, refused): the page has no image this time.
        failed = true;
        return {};
    }
}

// Clears a page's loading flag however its load ends.
class LoadingRelease {
public:
    explicit LoadingRelease(std::atomic<int32_t>& flag) : m_flag(flag) {}
    ~LoadingRelease() { m_flag.store(0); }
    LoadingRelease(const LoadingRelease&) = delete;
    LoadingRelease& operator=(const LoadingRelease&) = delete;

private:
    std::atomic<int32_t>& m_flag;
};

} // namespace

// Written by hand because std::atomic cannot be copied, yet the page vector needs copyable
// elements. A new field must be added here and in the assignment. The copy shares the same Image
// object.
SBookViewerPage::SBookViewerPage(const SBookViewerPage& other)
    : Number(other.Number), ImagePath(other.ImagePath), Crop(other.Crop), Image(other.Image), Size(other.Size),
      UseStamp(other.UseStamp), Loading(other.Loading.load()) {}

SBookViewerPage& SBookViewerPage::operator=(const SBookViewerPage& other) {
    Number = other.Number;
    ImagePath = other.ImagePath;
    Crop = other.Crop;
    Image = other.Image;
    Size = other.Size;
    UseStamp = other.UseStamp;
    Loading.store(other.Loading.load());
    return *this;
}

ZTBookViewerBook::ZTBookViewerBook() { Reset(); }

ZTBookViewerBook::~ZTBookViewerBook() { Close(); }

void ZTBookViewerBook::Reset() {
    m_width = SBookViewerBindingDescription::kDefaultWidth;
    m_height = SBookViewerBindingDescription::kDefaultHeight;
    m_bind = 1;
    m_start = 0;
    m_coverThickness = SBookViewerBindingDescription::kDefaultCoverThickness;
    m_volumeThickness = SBookViewerBindingDescription::kDefaultVolumeThickness;
    m_pages.clear();
    m_spineCrop = SRect{0, 0, 0, 0};
    m_cacheLimit = kCacheLimit;
    m_useClock.store(0);
    m_spreads = 1;
    m_covers = 1;
}

// Changes the page list without taking m_pageLock, so no other thread may be using the book during
// the call.
void ZTBookViewerBook::Load(const ZTString& path) {
    m_pages.clear();
    m_spineImagePath.reset();
    m_spineImage.reset();
    // On the heap because the record holds 1000 page entries in place, a lot for a thread's stack.
    auto description = std::make_unique<SBookViewerBindingDescription>();
    if (PathExists(path) && description->ReadBindingXML(path)) {
        const SBookViewerBindingDescription& d = *description;
        // A size that is not positive would give a book of no extent, a negative thickness one turned inside
        // out, and one not finite or past the largest a book whose camera leaves single precision: the
        // defaults stay.
        if (UsableSize(d.BookWidth, false)) m_width = d.BookWidth;
        if (UsableSize(d.BookHeight, false)) m_height = d.BookHeight;
        if (UsableSize(d.CoverThickness, true)) m_coverThickness = d.CoverThickness;
        if (UsableSize(d.VolumeThickness, true)) m_volumeThickness = d.VolumeThickness;
        m_bind = d.Bind;
        m_start = d.Start;
        m_contentsName = d.ContentsName;
        for (int32_t i = 0; i <= d.LastPageIndex; ++i) {
            const SBookViewerBindingPage& entry = d.Pages[size_t(i)];
            SBookViewerPage page;
            page.Number = entry.Number;
            const ZTString resolved = ResolveBookImagePath(entry.ImagePath, path);
            // A path that does not resolve to an existing file stays null; the page keeps its
            // place in the list but has no image.
            if (resolved.GetLength() > 0 && PathExists(resolved)) page.ImagePath = std::make_shared<ZTString>(resolved);
            page.Crop = SRect{entry.CropLeft, entry.CropTop, entry.CropRight, entry.CropBottom};
            m_pages.push_back(page);
        }
        const ZTString spine = ResolveBookImagePath(d.SpineImagePath, path);
        if (spine.GetLength() > 0 && PathExists(spine)) m_spineImagePath = std::make_shared<ZTString>(spine);
        m_spineCrop = SRect{d.SpineCropLeft, d.SpineCropTop, d.SpineCropRight, d.SpineCropBottom};
    } else {
        Reset();
        m_contentsName.Clear();
    }
    // Must come before the preload, since padding shifts indices and decides which pages are the
    // covers.
    Normalise();
    const int32_t count = GetPageCount();
    std::shared_ptr<ZTVOffscreen> image;
    // Inner pages only, at most 1 to 6: ten pages preload 1 to 6, six pages preload 1 to 4. The
    // covers follow separately.
    for (int32_t i = 1; i <= std::min(count - 2, kPreloadLast); ++i) GetPageImage(image, i);
    if (count > 0) {
        GetPageImage(image, 0);
        GetPageImage(image, count - 1);
    }
    LoadSpine();
}

void ZTBookViewerBook::Normalise() {
    // Equal flags put a blank page in front as the cover and flip m_start, so the two flags differ
    // afterwards whatever was read.
    if (m_bind == m_start) {
        m_pages.insert(m_pages.begin(), SBookViewerPage());
        m_start = m_bind ? 0 : 1;
    }
    // The blank goes before the last page so that the back cover stays last: five pages become
    // six, with the blank at index 4 and the old last page at 5.
    if (m_pages.size() % 2 == 1) {
        SBookViewerPage blank;
        blank.Number = GetPageCount();
        m_pages.insert(m_pages.end() - 1, blank);
    }
}

void ZTBookViewerBook::LoadSpine() {
    if (m_spineImagePath) {
        bool failed = false;
        auto image = ReadImageQuietly(*m_spineImagePath, failed);
        if (image) {
            const SRect crop = ClipCropRect(m_spineCrop, image->GetWidth(), image->GetHeight());
            // An empty crop, such as all zeros when no attributes were given, means the whole
            // image.
            m_spineImage = IsEmptyRect(crop) ? image : CropImage(image, crop);
        }
    }
    // Reached with no image when there is no path, the read failed or the crop gave nothing; the
    // built-in picture then stands in.
    if (!m_spineImage) m_spineImage = RenderResourcePicture(kBookViewerSpinePicture);
}

// With six pages the steps are 0, 1, 3, 5. From 5 the candidate 7 is cut back to 5, which equals
// the current spread, so the answer is false and next is left untouched.
bool ZTBookViewerBook::GetNextSpread(int32_t& next, int32_t spread) const {
    int32_t n = spread == 0 ? 1 : spread + 2;
    n = std::min(n, GetPageCount() - 1);
    if (n == spread) return false;
    next = n;
    return true;
}

bool ZTBookViewerBook::GetPreviousSpread(int32_t& previous, int32_t spread) const {
    // From 1 this gives max(-1, 0) = 0, the closed front; from 0 it gives 0 again, meaning nothing
    // comes before.
    const int32_t p = std::max(spread - 2, 0);
    if (p == spread) return false;
    previous = p;
    return true;
}

// With m_bind set and six pages, spread 3 has page 3 on the right and 4 on the left; with it clear
// the sides swap. Spread 0 shows only page 0, and spread 5 only page 5, as index 6 is out of
// range.
int32_t ZTBookViewerBook::GetRightPageIndex(int32_t spread) const {
    int32_t index = -1;
    if (m_bind) index = spread == 0 ? -1 : spread;
    else index = spread == 0 ? 0 : spread + 1;
    return index >= 0 && index < GetPageCount() ? index : -1;
}

int32_t ZTBookViewerBook::GetLeftPageIndex(int32_t spread) const {
    int32_t index = -1;
    if (m_bind) index = spread == 0 ? 0 : spread + 1;
    else index = spread == 0 ? -1 : spread;
    return index >= 0 && index < GetPageCount() ? index : -1;
}

// After Normalise the flags differ, so base is simply !m_bind. With m_bind set, odd pages lie on
// the right half and get their gutter on the left edge, and even pages the reverse. This must stay
// in step with the two page index methods.
bool ZTBookViewerBook::GutterOnLeftEdge(int32_t index) const noexcept {
    const bool base = m_bind != m_start ? !m_bind : m_bind;
    return (index % 2 == 1) ? !base : base;
}

// Covers are neither counted nor dropped. It runs before a new image is stored, so the count can
// stand above the limit until the next call. Dropping releases only the book's reference; a caller
// still holding the image keeps it alive.
void ZTBookViewerBook::MakeRoomLocked() {
    const int32_t count = GetPageCount();
    for (;;) {
        int32_t held = 0, oldest = -1;
        for (int32_t i = 1; i <= count - 2; ++i) {
            const SBookViewerPage& page = m_pages[size_t(i)];
            if (!page.Image) continue;
            ++held;
            if (oldest < 0 || page.UseStamp < m_pages[size_t(oldest)].UseStamp) oldest = i;
        }
        if (held <= m_cacheLimit) return;
        m_pages[size_t(oldest)].Image.reset();
        m_pages[size_t(oldest)].Size = SSize{0, 0};
        m_pages[size_t(oldest)].UseStamp = 0;
    }
}

// Call with a valid index, a non-null ImagePath and the page's Loading flag taken, but without
// m_pageLock, because reading and resampling are slow.
std::shared_ptr<ZTVOffscreen> ZTBookViewerBook::PreparePageImage(int32_t index, SSize& size) {
    const SBookViewerPage& page = m_pages[size_t(index)];
    bool failed = false;
    auto image = ReadImageQuietly(*page.ImagePath, failed);
    // Checked after the slow read, so a closed book skips the remaining work.
    if (failed || !m_open.load()) return {};
    // The crop is not copied out: shading within it and resampling from it gives the same pixels.
    SRect area{0, 0, 0, 0};
    if (!image) {
        image = MakeWhiteImage(kBlankPageEdge, kBlankPageEdge);
        if (!image) return {};
        area = image->GetBounds();
    } else {
        area = ClipCropRect(page.Crop, image->GetWidth(), image->GetHeight());
        if (IsEmptyRect(area)) area = image->GetBounds();
    }
    // Covers have no gutter shading.
    if (index != 0 && index != GetPageCount() - 1) ShadeGutterIn(image, area, GutterOnLeftEdge(index), kGutterRatio);
    // Keeps the size before resampling, because the power-of-two texture no longer has the page's
    // proportions.
    size = SSize{area.right - area.left, area.bottom - area.top};
    return ResampleRectToSize(image, area, NextPowerOfTwoTexture(area.right - area.left),
                              NextPowerOfTwoTexture(area.bottom - area.top));
}

bool ZTBookViewerBook::GetPageImage(std::shared_ptr<ZTVOffscreen>& out, int32_t index) {
    out.reset();
    if (index < 0 || index >= GetPageCount()) return true;
    SBookViewerPage& page = m_pages[size_t(index)];
    {
        std::lock_guard<std::mutex> hold(m_pageLock);
        if (page.Image) {
            page.UseStamp = m_useClock.fetch_add(1);
            out = page.Image;
            return true;
        }
    }
    // Only the thread that changes 0 to 1 goes on to load; the others return false at once instead
    // of waiting.
    if (page.Loading.exchange(1) != 0) return false;
    LoadingRelease release(page.Loading);
    {
        std::lock_guard<std::mutex> hold(m_pageLock);
        // Another thread may have stored it between the look and the flag.
        if (page.Image) {
            page.UseStamp = m_useClock.fetch_add(1);
            out = page.Image;
            return true;
        }
        MakeRoomLocked();
    }
    if (!page.ImagePath) return true;
    SSize size{0, 0};
    auto image = PreparePageImage(index, size);
    if (!image || !m_open.load()) return true;
    // Declared after release, so this lock is freed before the Loading flag clears. The next
    // thread to win the flag therefore finds the image in its second look.
    std::lock_guard<std::mutex> hold(m_pageLock);
    page.Image = image;
    page.Size = size;
    page.UseStamp = m_useClock.fetch_add(1);
    out = image;
    return true;
}

void ZTBookViewerBook::GetLoadedPageImage(std::shared_ptr<ZTVOffscreen>& out, int32_t index) const {
    out.reset();
    if (index < 0 || index >= GetPageCount()) return;
    std::lock_guard<std::mutex> hold(m_pageLock);
    out = m_pages[size_t(index)].Image;
}

void ZTBookViewerBook::GetLoadedPage(std::shared_ptr<ZTVOffscreen>& out, SSize& size, int32_t index) const {
    out.reset();
    size = SSize{0, 0};
    if (index < 0 || index >= GetPageCount()) return;
    // Image and size are read under one lock, so they belong to the same load even if the page is
    // dropped or stored meanwhile.
    std::lock_guard<std::mutex> hold(m_pageLock);
    out = m_pages[size_t(index)].Image;
    if (out) size = m_pages[size_t(index)].Size;
}

std::shared_ptr<ZTVOffscreen> ZTBookViewerBook::GetFirstPageImage() const {
    std::shared_ptr<ZTVOffscreen> image;
    GetLoadedPageImage(image, 0);
    return image;
}

std::shared_ptr<ZTVOffscreen> ZTBookViewerBook::GetLastPageImage() const {
    std::shared_ptr<ZTVOffscreen> image;
    GetLoadedPageImage(image, GetPageCount() - 1);
    return image;
}

// With m_bind set, page 1, which follows the front cover, falls on the right half, so the front
// cover is the right one.
std::shared_ptr<ZTVOffscreen> ZTBookViewerBook::GetRightCoverImage() const {
    return m_bind ? GetFirstPageImage() : GetLastPageImage();
}

std::shared_ptr<ZTVOffscreen> ZTBookViewerBook::GetLeftCoverImage() const {
    return m_bind ? GetLastPageImage() : GetFirstPageImage();
}

// In the pages' own sizes: their textures are resampled to powers of two.
SSize ZTBookViewerBook::GetSpreadPixelSize(int32_t spread) const {
    std::shared_ptr<ZTVOffscreen> right, left;
    SSize rightSize, leftSize;
    GetLoadedPage(right, rightSize, GetRightPageIndex(spread));
    GetLoadedPage(left, leftSize, GetLeftPageIndex(spread));
    // Pages of 600 x 800 and 610 x 790 give 1210 x 800. A lone 600 x 800 page gives 1200 x 800,
    // its empty half counted at the same width.
    if (right && left)
        return SSize{rightSize.width + leftSize.width, std::max(rightSize.height, leftSize.height)};
    const SSize& one = right ? rightSize : leftSize;
    if (right || left) return SSize{2 * one.width, one.height};
    return SSize{0, 0};
}

void ZTBookViewerBook::GetDimensions(double& width, double& height, double& thickness) const {
    width = m_width;
    height = m_height;
    thickness = 0;
    const int32_t count = GetPageCount();
    if (count > 0) {
        if (GetFirstPageImage()) thickness += m_coverThickness;
        if (GetLastPageImage()) thickness += m_coverThickness;
    }
    // Two inner pages make one sheet. Ten pages with both cover images and default values give 2 *
    // 0.17 + 4 * (0.14 + 0.1) = 1.3.
    if (count - 2 > 0) thickness += (m_volumeThickness + 0.1) * double((count - 2) / 2);
}

} // namespace Zantor
