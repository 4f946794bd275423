#pragma once
// The page textures of the 3D book: the texture made for each page index, the neighbouring pages' images
// prepared on the framework's job thread before they are needed, and prepared images turned into OpenGL
// textures on the UI thread one per call.
//
// Threads: every operation but the job body runs on the UI thread. A job holds what it uses by shared
// pointer (its entry, the book, and the model's state with its alive flag), never the bank: one that ends
// after the model has gone touches only those and stores nothing. An entry's image and bitmap are
// published under the entry's own lock, the image first and the bitmap last.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/app/ZTEvent.h"

namespace Zantor {

class ZTBitmap;
class ZTBookViewerBook;
class ZT3DITextureBuffer;
class ZTVOffscreen;

// What a model's jobs share with it: cleared when the model goes, after which they store nothing.
struct SBookViewerModelState {
    std::atomic<bool> alive{true};
};

struct STextureBankCash {
    // What the entry's job found: still to come, a page without an image (ready without a texture), or a
    // load of the page under way elsewhere (the job is asked again).
    enum Outcome : int32_t { kPending = 0, kNoImage = 1, kAgain = 2 };

    int32_t page = 0;
    // UI thread only.
    std::shared_ptr<ZT3DITextureBuffer> texture;
    uint64_t job = 0;
    std::atomic<int32_t> outcome{kPending};

    std::shared_ptr<ZTVOffscreen> GetImage() const;
    void SetImage(const std::shared_ptr<ZTVOffscreen>& image);
    // Present once the image is complete.
    std::shared_ptr<ZTBitmap> GetBitmap() const;
    void SetBitmap(const std::shared_ptr<ZTBitmap>& bitmap);
    void DropBitmap();

private:
    mutable std::mutex m_lock;
    std::shared_ptr<ZTVOffscreen> m_image;
    std::shared_ptr<ZTBitmap> m_bitmap;
};

class BVTextureBank {
public:
    // The job thread's run class of the preparation jobs.
    static constexpr int32_t kJobGroup = 2;

    explicit BVTextureBank(std::shared_ptr<SBookViewerModelState> state);
    ~BVTextureBank();
    BVTextureBank(const BVTextureBank&) = delete;
    BVTextureBank& operator=(const BVTextureBank&) = delete;

    void SetBook(const std::shared_ptr<ZTBookViewerBook>& book) { m_book = book; }

    // The texture of the first entry of the page (possibly empty).
    std::shared_ptr<ZT3DITextureBuffer> Find(int32_t page) const;
    // Whether any entry stands for the page, with a texture or still being prepared.
    bool HasEntry(int32_t page) const;
    // Now: the image (loaded when not given) made a texture unless the page has one.
    std::shared_ptr<ZT3DITextureBuffer> GetPageTexture(std::shared_ptr<ZTVOffscreen> image, int32_t page);
    // Later: a new entry whose image and bitmap a job prepares; nothing without a job thread.
    void RequestPage(const std::shared_ptr<ZTVOffscreen>& image, int32_t page);
    // The first prepared entry whose texture can be made gets it, or the first whose job met a load under
    // way is asked again; false when neither happened.
    bool MakeOnePendingTexture();
    // Every entry has its texture or was found to have no image.
    bool AllTexturesReady() const;
    // Entries whose texture only the bank holds are released and removed, and so are those of pages
    // without an image.
    void Prune();
    // Asks the job thread to cancel every job, releases every texture, empties the bank.
    void CancelAll();
    // From the installed rendering manager, clamped to the edge in both directions, mipmapped; empty
    // without a manager, for an image of no size or another layout than 8-bit colour, or when it fails.
    static std::shared_ptr<ZT3DITextureBuffer> CreateTexture(const std::shared_ptr<ZTVOffscreen>& image);

    const std::vector<std::shared_ptr<STextureBankCash>>& GetEntries() const noexcept { return m_entries; }

    // A job's request: the entry under the bank's parameter.
    static ZTEvent MakeJobRequest(const std::shared_ptr<STextureBankCash>& entry);
    // The job body: the entry in the event's parameter prepared for the book while the state is alive.
    static void PreparePage(ZTEvent& event, const std::shared_ptr<ZTBookViewerBook>& book,
                            const std::shared_ptr<SBookViewerModelState>& state);

private:
    // Queues the job that prepares the entry; false without a job thread.
    bool StartJob(const std::shared_ptr<STextureBankCash>& entry);

    std::vector<std::shared_ptr<STextureBankCash>> m_entries;
    std::shared_ptr<ZTBookViewerBook> m_book;
    std::shared_ptr<SBookViewerModelState> m_state;
};

} // namespace Zantor
