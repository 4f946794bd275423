/*
 * Keeps a list of page entries and brings each to an OpenGL texture by one of two paths.
 * GetPageTexture does it at once on the UI thread, while RequestPage queues a job whose body,
 * PreparePage, loads the image and copies it into a bitmap. MakeOnePendingTexture, called
 * repeatedly, then turns one prepared entry into a texture or restarts one job. The entry is the
 * meeting point of both threads: its image and bitmap are guarded by its lock and its outcome is
 * atomic. Prune and CancelAll remove entries, and a job still running keeps its own alive.
 */
#include "bookview/BVTextureBank.h"

#include <algorithm>

#include "bookview/ZTBookViewerBook.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTJob.h"
#include "framework/app/ZTJobThread.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/foundation/ZTException.h"
#include "framework/gl/ZT3DCOpenGLBufferManager.h"
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"
#include "framework/gl/ZT3DCOpenGLTextureBuffer.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// MakeJobRequest stores the entry under this key and PreparePage looks it up by the same one.
ZTIdentifier BankEntryKey;
constexpr int32_t kClampToEdge = 1;

std::shared_ptr<ZTBitmap> MakeBitmap(const std::shared_ptr<ZTVOffscreen>& image) {
    auto bitmap = ZTBitmap::Create();
    // In the image's own layout, so that every image the book gives has one.
    if (!bitmap->InitKind(image->GetWidth(), image->GetHeight(), image->GetChannelDepth(), image->GetChannelOrder()))
        return {};
    if (!CopyOffscreenToBitmap(*bitmap, 0, 0, image->GetWidth(), image->GetHeight(), *image, 0, 0)) return {};
    return bitmap;
}

} // namespace

// The pointer is copied under the lock, so the caller's image stays alive even if the entry gets
// another one afterwards.
std::shared_ptr<ZTVOffscreen> STextureBankCash::GetImage() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_image;
}

void STextureBankCash::SetImage(const std::shared_ptr<ZTVOffscreen>& image) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_image = image;
}

std::shared_ptr<ZTBitmap> STextureBankCash::GetBitmap() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_bitmap;
}

void STextureBankCash::SetBitmap(const std::shared_ptr<ZTBitmap>& bitmap) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_bitmap = bitmap;
}

void STextureBankCash::DropBitmap() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_bitmap.reset();
}

BVTextureBank::BVTextureBank(std::shared_ptr<SBookViewerModelState> state) : m_state(std::move(state)) {}

BVTextureBank::~BVTextureBank() = default;

std::shared_ptr<ZT3DITextureBuffer> BVTextureBank::Find(int32_t page) const {
    for (const auto& entry : m_entries)
        if (entry->page == page) return entry->texture;
    return {};
}

bool BVTextureBank::HasEntry(int32_t page) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->page == page; });
}

std::shared_ptr<ZT3DITextureBuffer> BVTextureBank::CreateTexture(const std::shared_ptr<ZTVOffscreen>& image) {
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) return {};
    auto manager = GetRenderingManager();
    if (!manager) return {};
    auto buffers = manager->GetBufferManager();
    if (!buffers) return {};
    ZT3DCOpenGLTextureImage record(image);
    // An image the conversion refused would become a texture of transparent black.
    if (record.Pixels().size() < size_t(image->GetWidth()) * size_t(image->GetHeight())) return {};
    // Index 0 and index 1 are the two directions of the texture.
    record.SetWrapMode(0, kClampToEdge);
    record.SetWrapMode(1, kClampToEdge);
    return buffers->CreateTexture(record);
}

std::shared_ptr<ZT3DITextureBuffer> BVTextureBank::GetPageTexture(std::shared_ptr<ZTVOffscreen> image, int32_t page) {
    // The image is settled before the search, so a page whose image can't be had gives an empty
    // result even if an entry has a texture.
    if (!image && m_book) m_book->GetPageImage(image, page);
    if (!image) return {};
    if (auto found = Find(page)) return found;
    auto texture = CreateTexture(image);
    if (!texture) return {};
    auto entry = std::make_shared<STextureBankCash>();
    entry->page = page;
    entry->texture = texture;
    // No bitmap or job is needed: the texture is there already, and that alone makes the entry
    // count as ready.
    entry->SetImage(image);
    m_entries.push_back(entry);
    return texture;
}

void BVTextureBank::PreparePage(ZTEvent& event, const std::shared_ptr<ZTBookViewerBook>& book,
                                const std::shared_ptr<SBookViewerModelState>& state) {
    // A job cancelled before it starts work reports so and leaves the entry untouched.
    if (ZTJob::IsCancelRequested()) {
        ZTJob::SetResultCode(event, ZTJob::kResultCancelled);
        return;
    }
    const auto* held = event.GetParameters().FindAs<std::shared_ptr<STextureBankCash>>(BankEntryKey);
    if (!held || !*held) return;
    const std::shared_ptr<STextureBankCash> entry = *held;
    auto image = entry->GetImage();
    if (!image && book) {
        if (!book->GetPageImage(image, entry->page)) {
            // Another thread loads the page: the entry is asked for again rather than left waiting.
            if (state->alive.load()) entry->outcome.store(STextureBankCash::kAgain);
            return;
        }
        // The image is stored before the bitmap, because the UI thread takes the bitmap as the
        // sign that the image can be used. The alive flag is read again before each store, as the
        // model may go during a slow load.
        if (image && state->alive.load()) entry->SetImage(image);
    }
    if (!entry->GetBitmap() && image) {
        auto bitmap = MakeBitmap(image);
        if (bitmap && state->alive.load()) entry->SetBitmap(bitmap);
    }
    // A page without an image is finished without a texture.
    if (!image && state->alive.load()) entry->outcome.store(STextureBankCash::kNoImage);
}

ZTEvent BVTextureBank::MakeJobRequest(const std::shared_ptr<STextureBankCash>& entry) {
    ZTEvent request;
    // The request shares ownership of the entry, so it outlives its removal from the bank until
    // the job is done.
    request.GetParameters().SetValue(BankEntryKey, entry);
    return request;
}

void BVTextureBank::RequestPage(const std::shared_ptr<ZTVOffscreen>& image, int32_t page) {
    auto entry = std::make_shared<STextureBankCash>();
    entry->page = page;
    entry->SetImage(image);
    // Without a job thread nothing can prepare the page; it is asked for again when it is shown.
    if (StartJob(entry)) m_entries.push_back(entry);
}

bool BVTextureBank::StartJob(const std::shared_ptr<STextureBankCash>& entry) {
    if (!ZTJobThread::Exists()) return false;
    // The outcome is reset before the job is queued. Done afterwards, it could wipe out the answer
    // of a job that had already finished.
    entry->outcome.store(STextureBankCash::kPending);
    const ZTEvent request = MakeJobRequest(entry);
    // The job holds the book and the state, never the bank.
    JobFunction body = [book = m_book, state = m_state](ZTEvent& event) { PreparePage(event, book, state); };
    // Only the two final reports pass.
    ZTJobThread::Receiver filter([](ZTEvent& report) {
        // Returning 1 lets a report through and 0 holds it back.
        const int32_t code = ZTJob::GetResultCode(report);
        return code == ZTJob::kResultFinished || code == ZTJob::kResultCancelled ? 1u : 0u;
    });
    // The number is kept so that CancelAll can name the job.
    entry->job = ZTJobThread::AddJobDetached(std::move(body), request, filter, kJobGroup);
    return true;
}

bool BVTextureBank::MakeOnePendingTexture() {
    for (const auto& entry : m_entries) {
        if (entry->texture) continue;
        // Restarting a job counts as this call's one piece of work. Without a job thread the entry
        // keeps kAgain and the search moves on.
        if (entry->outcome.load() == STextureBankCash::kAgain) {
            if (StartJob(entry)) return true;
            continue;
        }
        if (!entry->GetBitmap()) continue;
        // The texture is made from the image; the bitmap only shows that the job got that far. If
        // it fails, the entry stays as it is and is tried again in a later call.
        auto texture = CreateTexture(entry->GetImage());
        if (!texture) continue;
        // The bitmap has served its purpose and its memory is freed, while the image stays with
        // the entry.
        entry->DropBitmap();
        entry->texture = texture;
        return true;
    }
    return false;
}

bool BVTextureBank::AllTexturesReady() const {
    // An empty bank counts as ready. An entry waiting to be asked again does not, so kAgain keeps
    // the answer false.
    return std::all_of(m_entries.begin(), m_entries.end(), [](const auto& e) {
        return e->texture || e->outcome.load() == STextureBankCash::kNoImage;
    });
}

void BVTextureBank::Prune() {
    auto unused = [](const std::shared_ptr<STextureBankCash>& entry) {
        // Entries still being prepared stay, so that their jobs' results are not lost.
        if (!entry->texture) return entry->outcome.load() == STextureBankCash::kNoImage;
        // A count of 1 is the bank's own pointer. A page that is showing the texture makes it 2,
        // and the entry stays.
        if (entry->texture.use_count() != 1) return false;
        entry->texture->Release();
        return true;
    };
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), unused), m_entries.end());
}

void BVTextureBank::CancelAll() {
    for (const auto& entry : m_entries) {
        // Entries made by GetPageTexture never had a job and keep the number 0.
        if (entry->job != 0 && ZTJobThread::Exists()) {
            try {
                ZTJobThread::RequestCancel(entry->job);
            } catch (const ZTException&) {
                // The job thread ended meanwhile: nothing is left to cancel.
            }
        }
        // Unlike Prune, this releases the texture even if others still hold a pointer to it.
        if (entry->texture) entry->texture->Release();
    }
    // Cancelling is only a request: a job under way may still finish, writing to an entry that it
    // alone holds.
    m_entries.clear();
}

} // namespace Zantor
