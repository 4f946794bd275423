/*
 * Keeps a material's thumbnail: one master picture, stored as a database row, and a cache of
 * copies fitted to requested sizes. GetImage finds or makes a copy, loading the master when
 * needed, and wraps it in a ZTMaterialThumbnailImage whose release comes back to ReleaseImage. Use
 * counts on each cached copy and on the whole thumbnail decide when pictures are dropped from
 * memory. The free functions below scale, tone, encode and decode pictures, and stored bytes pass
 * a header check before they reach the decoder.
 */
#include "framework/library/material/ZTMaterialThumbnail.h"

#include <cstring>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/raster/ZTToneRenderer.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

const ZTString kThumbnailTable("MaterialThumbnail");
// Installed through SetMaterialMipmapReader; while it is empty, ReadMaterialMipmap returns no
// pictures.
MaterialMipmapReader g_mipmapReader;

// Rounds to the nearest integer, halves away from zero. The little extra over 0.5 lifts a half
// that floating-point division left slightly short: 2.499999995 still becomes 3.
int32_t RoundShrunk(double v) { return int32_t(v > 0 ? v + 0.50000001 : v - 0.50000001); }

// Handed-out images die on any thread: their release takes the owning material's lock.
class SMaterialLock {
public:
    // A parent that is null or not a material gives a null pointer here, and then no lock is taken
    // at all.
    explicit SMaterialLock(const std::shared_ptr<ZTElement>& parent)
        : m_material(std::dynamic_pointer_cast<ZTMaterial>(parent)) {
        if (m_material) m_material->GetLockSection().Enter();
    }
    ~SMaterialLock() {
        if (m_material) m_material->GetLockSection().Leave();
    }
    // A copy would leave the section a second time.
    SMaterialLock(const SMaterialLock&) = delete;
    SMaterialLock& operator=(const SMaterialLock&) = delete;

private:
    // Owning the material keeps its lock section alive until Leave has run, even if the other
    // references go away meanwhile.
    std::shared_ptr<ZTMaterial> m_material;
};

} // namespace

// The format used when writing, until LoadImage replaces it with the one found in the row.
ZTMaterialThumbnail::ZTMaterialThumbnail(const ZTElementConstruction& construction)
    : ZTElement(construction), m_extension("png") {}

ZTMaterialThumbnail::~ZTMaterialThumbnail() = default;

void ZTMaterialThumbnail::SetImage(const std::shared_ptr<ZTVOffscreen>& image) {
    SetImageFitted(kMasterSize, kMasterSize, image);
}

// A width or height below 1 switches fitting off. In that case, or when the size already matches,
// the caller's image itself becomes the master, so later changes to it show here; otherwise the
// master is a separate copy. A null image changes nothing.
void ZTMaterialThumbnail::SetImageFitted(int32_t width, int32_t height, const std::shared_ptr<ZTVOffscreen>& image) {
    if (!image) return;
    if (width < 1 || height < 1 || (image->GetWidth() == width && image->GetHeight() == height))
        m_master = image;
    else
        m_master = ShrinkImageToBox(width, height, image, false);
    // Cached copies were made from the old master. Those still handed out stay alive through their
    // holders, and their release then finds no cache entry and only lowers the total count.
    m_cache.clear();
}

void ZTMaterialThumbnail::WriteToDB(ZTDB& db) {
    ZTDBTable table;
    db.OpenTable(table, kThumbnailTable);
    ZTDBTableRow row;
    bool added = false;
    FindOrAddRow(table, row, added);
    // Without a master, or when encoding fails, the picture columns are not set, but the row is
    // still found or added and the unknown parameters are still written.
    std::shared_ptr<ZTData> bytes = m_master ? EncodeImage(m_extension, m_master) : nullptr;
    if (bytes) {
        row.SetValue("ThumbnailWidth", m_master->GetWidth());
        row.SetValue("ThumbnailHeight", m_master->GetHeight());
        row.SetValue("ThumbnailExtention", m_extension);
        row.SetValue("ThumbnailImage", *bytes);
    }
    WriteUnknownParameters(db, table, row, added);
    row.ClearRequests();
}

// A master already in memory wins over the stored one. A missing table, a missing row or rejected
// bytes leave the master null, so the next call tries again.
void ZTMaterialThumbnail::LoadImage(ZTDB& db) {
    if (m_master) return;
    ZTDBTable table;
    if (!db.OpenExistingTable(table, kThumbnailTable)) return;
    ZTDBTableRow row;
    if (!FindElementRow(table, row, GetScheme(), GetMainId(), GetParent())) return;
    auto bytes = std::make_shared<ZTData>();
    row.GetValue("ThumbnailImage", bytes);
    row.GetValue("ThumbnailExtention", &m_extension);
    ReadUnknownParameters(db, table, row, false);
    row.ClearRequests();
    m_master = DecodeStoredThumbnail(bytes, m_extension);
}

// A zero width or height asks for the master itself; any other size goes through the cache. This
// method changes the cache and the counts without taking a lock, while ReleaseImage changes them
// from any thread under the material's lock, so the caller has to hold that lock.
std::shared_ptr<ZTMaterialThumbnailImage> ZTMaterialThumbnail::GetImage(ZTDB& db, int32_t width, int32_t height,
                                                                        uint8_t tilingMode, int32_t toneFlag,
                                                                        int32_t densityType, ZTToneRenderer& renderer) {
    std::shared_ptr<ZTVOffscreen> result;
    if (width != 0 && height != 0) {
        std::shared_ptr<SThumbnailCash> entry = FindCachedImage(width, height, true);
        // Only a larger copy was found. Scaling it down spares a database read and a decode when
        // the master is not in memory.
        if (entry && (entry->image->GetWidth() != width || entry->image->GetHeight() != height)) {
            auto scaled = MakeCacheEntry(width, height, tilingMode, entry->image);
            m_cache.push_back(scaled);
            entry = scaled;
        } else if (!entry) {
            // Remembers whether the master was fetched just for this copy. If so it is dropped
            // again below, so only the smaller picture stays in memory; a master that was already
            // there is kept.
            const bool loadedNow = !m_master;
            if (loadedNow) LoadImage(db);
            // With nothing to load, the master is null and the entry receives a blank picture of
            // the requested size. It is cached like any other, so repeated requests do not go back
            // to the database while it stays.
            entry = MakeCacheEntry(width, height, tilingMode, m_master);
            m_cache.push_back(entry);
            if (loadedNow) m_master.reset();
        }
        // The entry that is handed out is counted, not the larger one it may have been scaled
        // from.
        ++entry->useCount;
        result = entry->image;
    } else {
        LoadImage(db);
        result = m_master;
    }
    // Only the master path can come back without a picture; returning before the count is raised
    // means no release is owed.
    if (!result) return nullptr;
    std::shared_ptr<ZTVOffscreen> handedOut = result;
    if (toneFlag) {
        // The master and the cached copies are shared with other requests and may be stored: tone a copy.
        handedOut = ZTVOffscreen::Create();
        handedOut->InitLike(result->GetWidth(), result->GetHeight(), *result);
        ZTVOffscreen::CopyRect(handedOut.get(), 0, 0, result->GetWidth(), result->GetHeight(), result.get(), 0, 0, 0);
        ApplyToneToImage(handedOut, renderer, densityType);
    }
    ++m_useCount;
    // The last argument is the untoned picture. A toned copy is unknown to the cache, so
    // ReleaseImage could not find its entry by it.
    return std::make_shared<ZTMaterialThumbnailImage>(
        std::static_pointer_cast<ZTMaterialThumbnail>(GetSelf()), handedOut, result);
}

// The master has no count of its own, so returning it only lowers the total. A cached copy is
// found by pointer, not by size.
void ZTMaterialThumbnail::ReleaseImage(const std::shared_ptr<ZTVOffscreen>& image) {
    SMaterialLock hold(GetParent());
    if (image != m_master) {
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
            if ((*it)->image != image) continue;
            // Erasing invalidates the iterator, so the loop has to stop right after it.
            if (--(*it)->useCount <= 0) m_cache.erase(it);
            break;
        }
    }
    // When the last picture comes back, the master and the whole cache go, and a later request
    // reads the database again. Resetting the count to zero keeps a release that was never
    // counted, as from MakeMaterialThumbnailImage, from leaving it negative.
    if (--m_useCount <= 0) {
        m_useCount = 0;
        DropImages();
    }
}

// An exact size wins at once. Otherwise, if allowed, it looks for an entry at least as large in
// both directions, and a candidate replaces the pick only if it exceeds the request by no more in
// either. For 50 x 50, a 100 x 100 entry replaces one of 200 x 200, but an 80 x 300 entry does not
// replace the 100 x 100 one.
std::shared_ptr<ZTMaterialThumbnail::SThumbnailCash> ZTMaterialThumbnail::FindCachedImage(int32_t width,
                                                                                         int32_t height,
                                                                                         bool allowLarger) const {
    std::shared_ptr<SThumbnailCash> pick;
    int32_t pickDx = 0, pickDy = 0;
    for (const auto& entry : m_cache) {
        const int32_t w = entry->image->GetWidth(), h = entry->image->GetHeight();
        if (w == width && h == height) return entry;
        if (!allowLarger) continue;
        const int32_t dx = w - width, dy = h - height;
        if (dx < 0 || dy < 0) continue;
        if (!pick || (dx <= pickDx && dy <= pickDy)) {
            pick = entry;
            pickDx = dx;
            pickDy = dy;
        }
    }
    return pick;
}

std::shared_ptr<ZTMaterialThumbnail::SThumbnailCash> ZTMaterialThumbnail::MakeCacheEntry(
    int32_t width, int32_t height, uint8_t tilingMode, const std::shared_ptr<ZTVOffscreen>& source) const {
    auto entry = std::make_shared<SThumbnailCash>();
    entry->image = FitImageForThumbnail(width, height, tilingMode, source);
    return entry;
}

// Pictures still held by callers survive, as each holder has its own reference.
void ZTMaterialThumbnail::DropImages() {
    m_master.reset();
    m_cache.clear();
}

ZTMaterialThumbnailImage::ZTMaterialThumbnailImage(std::shared_ptr<ZTMaterialThumbnail> thumbnail,
                                                   std::shared_ptr<ZTVOffscreen> image,
                                                   std::shared_ptr<ZTVOffscreen> released)
    : m_thumbnail(std::move(thumbnail)), m_image(std::move(image)), m_released(std::move(released)) {}

ZTMaterialThumbnailImage::~ZTMaterialThumbnailImage() { Release(); }

void ZTMaterialThumbnailImage::Release() {
    // The thumbnail pointer also marks that a release is due: clearing it makes a second call,
    // such as the destructor's after an explicit Release, do nothing. It is cleared after
    // ReleaseImage has returned, so the thumbnail outlives the call.
    if (m_thumbnail) m_thumbnail->ReleaseImage(m_released);
    m_thumbnail.reset();
    m_image.reset();
    m_released.reset();
}

std::shared_ptr<ZTMaterialThumbnailImage> MakeMaterialThumbnailImage(std::shared_ptr<ZTMaterialThumbnail> thumbnail,
                                                                     std::shared_ptr<ZTVOffscreen> image) {
    // Copied beforehand because the order in which arguments are evaluated is not fixed; the image
    // could already have been moved from. This does not raise the thumbnail's use count.
    auto released = image;
    return std::make_shared<ZTMaterialThumbnailImage>(std::move(thumbnail), std::move(image), std::move(released));
}

std::shared_ptr<ZTElementScheme> AddThumbnailScheme(ZTElementSchemeArray& schemes) {
    auto scheme = schemes.Find(kThumbnailTable);
    // An existing scheme is returned untouched, so repeated calls do not add the parameters again.
    if (scheme) return scheme;
    scheme = schemes.FindOrAdd(kThumbnailTable, 0);
    scheme->AddParameter("ThumbnailWidth", 1, 0, 0, 0);
    scheme->AddParameter("ThumbnailHeight", 1, 0, 0, 0);
    scheme->AddParameter("ThumbnailExtention", 3, 0, 0, 0);
    scheme->AddParameter("ThumbnailImage", 4, 0, 0, 0);
    return scheme;
}

std::shared_ptr<ZTMaterialThumbnail> CreateMaterialThumbnail(const std::shared_ptr<ZTMaterial>& material,
                                                             uint32_t mainId) {
    ZTElementConstruction c;
    // Without a material the thumbnail has neither scheme nor parent, and then its releases run
    // without a lock.
    if (material) {
        if (auto schemes = material->GetSchemes()) c.scheme = schemes->Find(kThumbnailTable);
        c.parent = material;
    }
    c.mainId = mainId;
    auto thumbnail = std::make_shared<ZTMaterialThumbnail>(c);
    // GetImage obtains its owning pointer through GetSelf, so a thumbnail has to be given its self
    // reference before use.
    thumbnail->m_self = thumbnail;
    return thumbnail;
}

// Reduces a picture to the box and never enlarges it. With centring the result has the size of the
// box; without, the size of the scaled picture. Even a picture that already fits is returned as a
// new copy, so the caller may change it freely.
std::shared_ptr<ZTVOffscreen> ShrinkImageToBox(int32_t W, int32_t H, const std::shared_ptr<ZTVOffscreen>& S,
                                               bool centre) {
    if (!S) return nullptr;
    const int32_t w = S->GetWidth(), h = S->GetHeight();
    auto result = ZTVOffscreen::Create();
    if (w <= W && h <= H) {
        if (centre) {
            result->InitLike(W, H, *S);
            ZTVOffscreen::CopyRect(result.get(), (W - w) / 2, (H - h) / 2, w, h, S.get(), 0, 0, 0);
        } else {
            result->InitLike(w, h, *S);
            ZTVOffscreen::CopyRect(result.get(), 0, 0, w, h, S.get(), 0, 0, 0);
        }
        return result;
    }
    int32_t nw, nh;
    // The longer side takes the box's size and the other follows: 500 x 300 in a 200 x 200 box
    // becomes 200 x 120, and centring moves it down by 40.
    if (w > h) {
        nw = W;
        nh = RoundShrunk(double(h) * W / w);
    } else {
        nw = RoundShrunk(double(w) * H / h);
        nh = H;
    }
    // A very thin picture would round to nothing: 1000 x 1 in a box of 200 gives a height of 0.2,
    // raised here to 1.
    nw = std::max(nw, 1);
    nh = std::max(nh, 1);
    SRect target{0, 0, nw, nh};
    if (centre) {
        result->InitLike(W, H, *S);
        target.Offset((W - nw) / 2, (H - nh) / 2);
    } else {
        result->InitLike(nw, nh, *S);
    }
    ZTVOffscreen::StretchCopyRect(result, target, S, S->GetBounds(), target, 0, 0, 0);
    return result;
}

// Always returns a picture of exactly W x H, which lets the cache find it again by size. Unlike
// ShrinkImageToBox it also enlarges: 50 x 25 in a 100 x 100 box is drawn at 100 x 50.
std::shared_ptr<ZTVOffscreen> FitImageForThumbnail(int32_t W, int32_t H, uint8_t m,
                                                   const std::shared_ptr<ZTVOffscreen>& S) {
    auto result = ZTVOffscreen::Create();
    if (!S) {
        result->InitKind(W, H, 1, 33);
        return result;
    }
    const int32_t w = S->GetWidth(), h = S->GetHeight();
    int32_t pw, ph;
    if (w <= W && h <= H) {
        if (w > h) {
            pw = W;
            ph = int32_t(double(W) * h / w);
        } else {
            pw = int32_t(double(H) * w / h);
            ph = H;
        }
    } else if (w > W && h > H) {
        // Both sides are too large, so the proportions decide which one limits. For 400 x 300 in
        // 200 x 100 the box ratio is 2 and the picture's about 1.33, so height limits and the
        // picture becomes 133 x 100.
        if (double(W) / H < double(w) / h) {
            pw = W;
            ph = int32_t(double(W) * h / w);
        } else {
            pw = int32_t(double(w) * H / h);
            ph = H;
        }
    } else if (w > W) {
        // Only the width is too large; fitting it shrinks the height, which already fitted.
        pw = W;
        ph = int32_t(double(W) * h / w);
    } else {
        pw = int32_t(double(w) * H / h);
        ph = H;
    }
    if (m != 0) {
        // In a tiling mode the picture takes four fifths of its fitted size, so the repeats around
        // it have room: 100 x 50 becomes 80 x 40, centred in the box.
        pw = int32_t(pw * 0.8);
        ph = int32_t(ph * 0.8);
    }
    SRect picture{0, 0, pw, ph};
    const SRect box{0, 0, W, H};
    const SPoint from = picture.Center(), to = box.Center();
    picture.Offset(to.x - from.x, to.y - from.y);
    result->InitLike(W, H, *S);
    if (m != 0) ZTVOffscreen::StretchCopyTiled(result, picture, S, S->GetBounds(), box, 0, m, 0, 0);
    else ZTVOffscreen::StretchCopyRect(result, picture, S, S->GetBounds(), picture, 0, 0, 0);
    return result;
}

// Replaces the picture's content with its toned form, so callers pass a copy if the original is
// shared. The renderer reads from a second copy, because the target is cleared first and then
// filled block by block.
void ApplyToneToImage(const std::shared_ptr<ZTVOffscreen>& I, ZTToneRenderer& renderer, int32_t densityType) {
    if (!I) return;
    auto C = ZTVOffscreen::Create();
    C->InitLike(I->GetWidth(), I->GetHeight(), *I);
    ZTVOffscreen::CopyRect(C.get(), 0, 0, I->GetWidth(), I->GetHeight(), I.get(), 0, 0, 0);
    const SRect bounds = I->GetBounds();
    ZTVOffscreen::ClearRect(I.get(), bounds);
    const int32_t mode = densityType == 1 || densityType == 2 ? 2 : 1;
    const int32_t bw = I->GetBlockWidth();
    for (int32_t y = 0; y < bounds.bottom; y += bw)
        for (int32_t x = 0; x < bounds.right; x += bw) {
            // Blocks at the right and bottom edges are cut to the picture: with blocks of 256 and
            // a width of 300, the second column runs from 256 to 300.
            const SRect block{x, y, std::min(x + bw, bounds.right), std::min(y + bw, bounds.bottom)};
            renderer.Render(C, I, block, 1.0, 0, 0, 0, mode, 0, nullptr);
        }
    // Only density type 2 goes on to combine the rendered alpha with the original one; type 1
    // shares its render mode but stops here.
    if (densityType != 2) return;
    ZTVOffscreenAccessor source(C.get()), target(I.get());
    if (!source.LockAll(0) || !target.LockAll(1)) return;
    for (int32_t y = 0; y < bounds.bottom; ++y)
        for (int32_t x = 0; x < bounds.right; ++x) {
            if (!target.PixelAddress(x, y) || !target.AlphaAddress()) continue;
            uint8_t* v = target.AlphaAddress();
            // Scales the tone by the original opacity: 255 over an original 128 gives 128, and 128
            // over 128 gives 64. Where the source has no alpha to read, the result is fully
            // transparent.
            if (source.PixelAddress(x, y) && source.AlphaAddress()) *v = uint8_t(uint32_t(*v) * *source.AlphaAddress() / 255);
            else *v = 0;
        }
    source.Unlock();
    target.Unlock();
}

// Encodes from a copy in a fixed colour format, leaving the given image as it is. A refused write
// and a thrown ZTException both end as null, which WriteToDB takes as nothing to store.
std::shared_ptr<ZTData> EncodeImage(const ZTString& extension, const std::shared_ptr<ZTVOffscreen>& image) {
    if (!image) return nullptr;
    auto copy = ZTVOffscreen::Create();
    copy->InitColor(image->GetWidth(), image->GetHeight(), 1);
    ZTVOffscreen::CopyRect(copy.get(), 0, 0, image->GetWidth(), image->GetHeight(), image.get(), 0, 0, 0);
    auto memory = std::make_shared<ZTDataStream>();
    try {
        ZTExportStream writer(memory);
        if (!WriteImageStream(writer, 0, extension, copy, 33, 1, 0.0, false, nullptr)) return nullptr;
    } catch (const ZTException&) {
        return nullptr;
    }
    auto bytes = std::make_shared<ZTData>();
    memory->SwapData(*bytes);
    return bytes;
}

std::shared_ptr<ZTVOffscreen> DecodeImage(const std::shared_ptr<ZTData>& bytes, const ZTString& extension) {
    if (!bytes || bytes->GetSize() == 0) return nullptr;
    auto memory = std::make_shared<ZTDataStream>();
    // The stream takes its content by swapping, which would empty the caller's shared bytes; a
    // private copy is swapped in instead.
    ZTData copy(*bytes);
    memory->SwapData(copy);
    try {
        ZTImportStream reader(memory);
        auto image = ReadImageDataWithDefaults(reader, 0, bytes->GetSize(), extension);
        // A decoder result without area is treated as a failure, so callers get either a usable
        // picture or null.
        if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) return nullptr;
        return image;
    } catch (const ZTException&) {
        return nullptr;
    }
}

std::shared_ptr<ZTVOffscreen> DecodeStoredThumbnail(const std::shared_ptr<ZTData>& bytes, const ZTString& extension) {
    // Only what WriteToDB stores: a PNG inside the master's box, judged by its header before anything is
    // decoded, since a few kilobytes of a file can announce a gigabyte of pixels.
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // In a PNG the signature takes 8 bytes, the first chunk's length and type 4 each, and width
    // and height 4 each, 24 in all. Requiring that many bytes first keeps the reads below inside
    // the data.
    constexpr int32_t kHeaderEnd = 24;
    if (!bytes || bytes->GetSize() < kHeaderEnd || !ZTString::IsEqual(extension, ZTString("png"), kStringFoldCase))
        return nullptr;
    const uint8_t* b = bytes->GetBytes();
    if (std::memcmp(b, kSignature, sizeof kSignature) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return nullptr;
    // PNG stores numbers with the highest byte first: 00 00 01 00 reads as 256. Each byte is
    // widened to unsigned before shifting, since shifting a high byte by 24 as a signed int could
    // overflow.
    const auto bigEndian = [b](int32_t at) {
        return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
    };
    const uint32_t width = bigEndian(16), height = bigEndian(20);
    const uint32_t box = uint32_t(ZTMaterialThumbnail::kMasterSize);
    // The comparison is unsigned, so a size of 2^31 or more is rejected as too large instead of
    // passing as a negative number.
    if (width == 0 || height == 0 || width > box || height > box) return nullptr;
    return DecodeImage(bytes, extension);
}

// Replaces any earlier reader, and an empty one turns mipmap reading off. There is no lock around
// it, so it must not run while another thread is in ReadMaterialMipmap.
void SetMaterialMipmapReader(MaterialMipmapReader reader) { g_mipmapReader = std::move(reader); }

std::vector<std::shared_ptr<ZTVOffscreen>> ReadMaterialMipmap(ZTDB& db, const std::shared_ptr<ZTMaterial>& material,
                                                              uint32_t id) {
    if (!g_mipmapReader) return {};
    return g_mipmapReader(db, material, id);
}

} // namespace Zantor
