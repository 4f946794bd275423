#pragma once
// The book of the book viewer: the normalised page list (front cover first, back cover last, an even
// count), the spreads 0, 1, 3, 5, ... and which page lies on each half, and the page images loaded on
// demand into a small cache of power-of-two images with the gutter side of inner pages shaded.
//
// Threads: GetPageImage runs on the UI thread and on the texture bank's job threads. The page records'
// images and stamps are guarded by a short lock that is never held while an image is read or prepared;
// a page's loading flag is taken with an atomic exchange, so no page is loaded twice at once (a caller
// that finds it taken gets no image and asks again later). The page list itself is changed only by Load.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTVOffscreen;

struct SBookViewerPage {
    SBookViewerPage() = default;
    SBookViewerPage(const SBookViewerPage& other);
    SBookViewerPage& operator=(const SBookViewerPage& other);

    int32_t Number = 0;
    // Empty when the file did not exist at load time.
    std::shared_ptr<ZTString> ImagePath;
    SRect Crop{0, 0, 0, 0};
    // The page resampled to a power-of-two texture, and the size of the page it shows (the crop's).
    std::shared_ptr<ZTVOffscreen> Image;
    SSize Size{0, 0};
    int32_t UseStamp = 0;
    std::atomic<int32_t> Loading{0};
};

class ZTBookViewerBook {
public:
    static constexpr int32_t kCacheLimit = 26;
    static constexpr int32_t kPreloadLast = 6;
    static constexpr double kGutterRatio = 0.07;
    static constexpr int32_t kBlankPageEdge = 100;
    // Millimetres: a kilometre, far past any bound book, a size or thickness beyond it keeps its default.
    // Below it the whole book and its camera stay well inside single precision (see the .cpp).
    static constexpr double kLargestSize = 1e6;

    ZTBookViewerBook();
    ~ZTBookViewerBook();
    ZTBookViewerBook(const ZTBookViewerBook&) = delete;
    ZTBookViewerBook& operator=(const ZTBookViewerBook&) = delete;

    // The defaults, no pages.
    void Reset();
    // Reads the binding file, normalises the pages, preloads the first inner pages, the covers and the
    // spine. A missing or unreadable file leaves the defaults and no pages.
    void Load(const ZTString& path);
    // The owner is done with the book: a load that finishes later drops its result.
    void Close() noexcept { m_open.store(false); }

    int32_t GetPageCount() const noexcept { return int32_t(m_pages.size()); }
    bool GetNextSpread(int32_t& next, int32_t spread) const;
    bool GetPreviousSpread(int32_t& previous, int32_t spread) const;
    // -1 when that half is empty.
    int32_t GetRightPageIndex(int32_t spread) const;
    int32_t GetLeftPageIndex(int32_t spread) const;

    // Loads when needed; empty for a bad index, a page without a file, a load under way elsewhere or a
    // failed load. False only for a load under way elsewhere: the caller may ask again.
    bool GetPageImage(std::shared_ptr<ZTVOffscreen>& out, int32_t index);
    void GetLoadedPageImage(std::shared_ptr<ZTVOffscreen>& out, int32_t index) const;
    // The loaded page's image with the page's own size, which its image is resampled from; {0, 0} and no
    // image when the page is not loaded.
    void GetLoadedPage(std::shared_ptr<ZTVOffscreen>& out, SSize& size, int32_t index) const;
    std::shared_ptr<ZTVOffscreen> GetFirstPageImage() const;
    std::shared_ptr<ZTVOffscreen> GetLastPageImage() const;
    std::shared_ptr<ZTVOffscreen> GetRightCoverImage() const;
    std::shared_ptr<ZTVOffscreen> GetLeftCoverImage() const;
    SSize GetSpreadPixelSize(int32_t spread) const;
    void GetDimensions(double& width, double& height, double& thickness) const;
    bool HasSpreads() const noexcept { return true; }
    int32_t HasCovers() const noexcept { return m_covers; }

    const std::vector<SBookViewerPage>& GetPages() const noexcept { return m_pages; }
    int32_t GetBind() const noexcept { return m_bind; }
    int32_t GetStart() const noexcept { return m_start; }
    const std::shared_ptr<ZTVOffscreen>& GetSpineImage() const noexcept { return m_spineImage; }
    const std::shared_ptr<ZTString>& GetSpineImagePath() const noexcept { return m_spineImagePath; }
    const ZTString& GetContentsName() const noexcept { return m_contentsName; }
    int32_t GetUseClock() const noexcept { return m_useClock.load(); }

private:
    void Normalise();
    void LoadSpine();
    // Under the page lock: drops the least recently used inner image while more than the limit are held.
    void MakeRoomLocked();
    std::shared_ptr<ZTVOffscreen> PreparePageImage(int32_t index, SSize& size);
    bool GutterOnLeftEdge(int32_t index) const noexcept;

    std::vector<SBookViewerPage> m_pages;
    int32_t m_cacheLimit = kCacheLimit;
    std::atomic<int32_t> m_useClock{0};
    std::shared_ptr<ZTString> m_spineImagePath;
    SRect m_spineCrop{0, 0, 0, 0};
    std::shared_ptr<ZTVOffscreen> m_spineImage;
    ZTString m_contentsName;
    int32_t m_bind = 1;
    int32_t m_start = 0;
    double m_width = 0;
    double m_height = 0;
    double m_coverThickness = 0;
    double m_volumeThickness = 0;
    int32_t m_spreads = 1;
    int32_t m_covers = 1;
    mutable std::mutex m_pageLock;
    std::atomic<bool> m_open{true};
};

} // namespace Zantor
