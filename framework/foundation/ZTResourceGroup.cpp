/*
 * Reads the items of one resource group out of the package stream, building most of them on first
 * request. A request goes from the group's kind table to the entry table of its kind, then to the
 * item's offset, where text, image data or a numbered-field record is read. Strings, picture
 * records, cursor records and module infos are loaded a whole kind at a time into maps; images are
 * read singly and kept, while menus, views, windows and shortcuts are built again each time. The
 * methods share the caller's stream and move its position, so each read has to follow its own
 * seek.
 */
#include "framework/foundation/ZTResourceGroup.h"

#include <algorithm>
#include <climits>

#include "framework/foundation/SCursorImage.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

namespace {

// Code 1 stands for malformed data or a service that is not installed, code 2 for an absent entry
// or a rectangle or picture that cannot be prepared.
[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }

void SeekEntry(ZTImportStream& stream, int32_t offset) { SeekResourcePosition(stream, offset); }

// Ids above 0xFFFF cannot be asked for: an entry number has 16 bits.
bool IsEntryNumber(uint32_t id) { return id <= 0xFFFF; }

// The subtraction is done in 64 bits because the sides can exceed 32: left -2000000000 and right
// 2000000000 give 4000000000. A reversed rectangle gives a negative result.
int64_t Width(const SRect& r) { return int64_t(r.right) - r.left; }
int64_t Height(const SRect& r) { return int64_t(r.bottom) - r.top; }
bool FitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Half away from zero, with the platform's tolerance.
int64_t RoundRatio(double x) { return static_cast<int64_t>(x >= 0 ? x + 0.50000001 : x - 0.50000001); }

// A rectangle whose sides fit 32 bits and are positive.
bool IsDrawable(const SRect& r) {
    // Empty and reversed rectangles fail the first two tests, so a caller that has passed this
    // check may divide by either side and narrow it to int32_t.
    return Width(r) > 0 && Height(r) > 0 && FitsInt32(Width(r)) && FitsInt32(Height(r));
}

} // namespace

ZTResourceGroup::ZTResourceGroup(int64_t start, int32_t size) : m_start(start), m_size(size) {}

ZTResourceGroup::~ZTResourceGroup() = default;

const ZTResourceIDTable& ZTResourceGroup::GetKindTable(ZTImportStream& stream) {
    // Read once, on the first lookup of any kind. The pointer is set only after the whole table
    // has been read, so an exception here leaves it null and the next call reads again.
    if (!m_kindTable) {
        SeekResourcePosition(stream, m_start);
        m_kindTable = std::make_unique<ZTResourceIDTable>(stream);
    }
    return *m_kindTable;
}

void ZTResourceGroup::SeekKind(ZTImportStream& stream, uint32_t kind) {
    // The reference points into m_kindTable, which is kept for the life of the group once loaded.
    // An absent kind throws code 2 from Lookup.
    const SResourceLocation& where = GetKindTable(stream).Lookup(kind);
    SeekResourcePosition(stream, where.offset);
}

// Returns the kept table if there is one, else seeks to the kind and reads its table from there.
std::shared_ptr<ZTResourceIDTable> ZTResourceGroup::LoadKindTable(ZTImportStream& stream, uint32_t kind) {
    auto it = m_entryTables.find(kind);
    if (it != m_entryTables.end()) return it->second;
    SeekKind(stream, kind);
    auto table = std::make_shared<ZTResourceIDTable>(stream);
    // GetImage holds a reference into the images table after its own shared pointer is gone, so
    // kImages has to stay in this list. Tables of kinds not listed belong to the caller alone and
    // are read anew by each call.
    if (kind == kMenus || kind == kViews || kind == kWindows || kind == kImages || kind == kCommandShortcuts)
        m_entryTables.emplace(kind, table);
    return table;
}

// Unlike LoadKindTable this keeps file order and duplicates and caches nothing; the callers that
// load a whole kind drop the duplicates themselves.
void ZTResourceGroup::ReadKindEntries(ZTResourceEntryList& list, ZTImportStream& stream, uint32_t kind) {
    SeekKind(stream, kind);
    ReadResourceEntryList(list, stream);
}

std::shared_ptr<ZTString> ZTResourceGroup::GetString(ZTImportStream& stream, uint16_t entry) {
    // An empty map means not loaded yet, so a group whose string table has no usable entries reads
    // it again on the next request.
    if (m_strings.empty()) {
        ZTResourceEntryList entries;
        ReadKindEntries(entries, stream, kStrings);
        // Built aside so that a truncated table leaves the cache as it was. Entries that name the same
        // item share its text; distinct items do not overlap, so distinct texts longer in sum than the
        // file come from overlapping entries and are refused before they multiply the file in memory.
        std::map<uint16_t, std::shared_ptr<ZTString>> strings;
        std::map<int32_t, std::shared_ptr<ZTString>> byOffset;
        int64_t total = 0;
        for (const SResourceEntry& e : entries) {
            // The range check comes before the cast, which would otherwise turn id 0x10005 into 5
            // and let it pass for entry 5. The first entry of an id wins.
            if (!IsEntryNumber(e.id) || strings.count(uint16_t(e.id))) continue;
            // A new offset creates a null slot, and the reference fills that slot in place. Two
            // ids with offset 400 thus read the text once and share one object.
            std::shared_ptr<ZTString>& text = byOffset[e.offset];
            if (!text) {
                SeekEntry(stream, e.offset);
                text = std::make_shared<ZTString>(ReadResourceText(stream));
                total += text->GetLength();
                if (total > stream.GetStreamSize()) Throw(1);
            }
            strings.emplace(uint16_t(e.id), text);
        }
        m_strings.swap(strings);
    }
    auto it = m_strings.find(entry);
    if (it == m_strings.end()) Throw(2);
    return it->second;
}

std::shared_ptr<ZTVOffscreen> ZTResourceGroup::GetImage(ZTImportStream& stream, uint16_t entry) {
    // Only a successfully decoded image gets into this map, so a request that failed is tried
    // again in full next time.
    auto cached = m_images.find(entry);
    if (cached != m_images.end()) return cached->second;

    // The temporary shared pointer dies at the end of this statement; the reference stays valid
    // because m_entryTables keeps the images table.
    const SResourceLocation& where = LoadKindTable(stream, kImages)->Lookup(entry);
    SeekEntry(stream, where.offset);
    if (stream.ReadUInt32BE() != kImageTag) Throw(1);
    // The byte count of the image data that follows. It is compared with what is left of the
    // stream before the decoder is called: with 500 bytes left, a count of 501 throws code 1.
    const uint32_t count = stream.ReadUInt32BE();
    const int64_t position = stream.GetPosition();
    if (int64_t(count) > stream.GetStreamSize() - position) Throw(1);

    auto readImage = GetResourceImageServices().readImage;
    if (!readImage) Throw(1);
    std::shared_ptr<ZTVOffscreen> image = readImage(stream, position, static_cast<int32_t>(count), ZTString("png"));
    if (!image) Throw(1);
    m_images.emplace(entry, image);
    return image;
}

// Fills m_pictures from records with four fields: base image id, base rectangle, variant count and
// the list of variants. The map is swapped in at the end, so an exception midway leaves m_pictures
// empty and the next request starts over.
void ZTResourceGroup::LoadPictureRecords(ZTImportStream& stream) {
    ZTResourceEntryList entries;
    ReadKindEntries(entries, stream, kPictures);
    std::map<uint16_t, SPictureRecord> pictures;
    const ZTString section("ZTPiece");
    for (const SResourceEntry& e : entries) {
        if (!IsEntryNumber(e.id) || pictures.count(uint16_t(e.id))) continue;
        SeekEntry(stream, e.offset);
        ZTImportResourceStream record(stream);
        // A record of another section is passed over without claiming its id, so a later entry
        // with the same id can still supply the picture. If none does, the entry counts as
        // missing.
        if (!record.IsSection(section)) continue;
        SPictureRecord p;
        p.baseImageId = record.ReadUInt32(1);
        p.baseRect = record.ReadRect(2);
        // The clamp keeps the loops inside the fixed array: a stored -3 becomes 0, and a stored 12
        // becomes 8, which keeps the first eight in stored order.
        p.variantCount = std::clamp(record.ReadInt32(3), 0, kMaxPictureVariants);
        {
            ZTImportResourceStream list(record, 4);
            for (int32_t i = 0; i < p.variantCount; ++i) {
                // List items are numbered from 1, array slots from 0.
                ZTImportResourceStream variant(list, i + 1);
                p.variants[i].imageId = variant.ReadUInt32(1);
                p.variants[i].rect = variant.ReadRect(2);
            }
        }
        // GetPiece walks the variants from narrow to wide. The stable sort keeps stored order
        // among equal widths, and there the first one is used, since GetPiece wants a strictly
        // better width to change its choice.
        std::stable_sort(p.variants, p.variants + p.variantCount,
                         [](const SPictureVariant& a, const SPictureVariant& b) {
                             return Width(a.rect) < Width(b.rect);
                         });
        pictures.emplace(uint16_t(e.id), p);
    }
    m_pictures.swap(pictures);
}

const ZTResourceGroup::SPictureRecord* ZTResourceGroup::FindPictureRecord(ZTImportStream& stream, uint16_t entry) {
    if (m_pictures.empty()) LoadPictureRecords(stream);
    auto it = m_pictures.find(entry);
    // The pointer stays valid as long as the group: map nodes do not move, and the map is replaced
    // only while it is empty.
    return it == m_pictures.end() ? nullptr : &it->second;
}

std::shared_ptr<ZTPiece> ZTResourceGroup::GetPiece(ZTImportStream& stream, uint16_t entry,
                                                   const std::shared_ptr<ZTResource>& package) {
    if (m_pictures.empty()) LoadPictureRecords(stream);
    auto it = m_pictures.find(entry);
    if (it == m_pictures.end()) Throw(2);
    // A reference, not a copy, so that the piece stored at the end stays in the map for later
    // requests.
    SPictureRecord& record = it->second;
    if (record.piece) return record.piece;

    const SResourceImageServices services = GetResourceImageServices();
    // Both services are required even when the base picture turns out to need no scaling.
    if (!services.makePiece || !services.stretchImage) Throw(1);

    std::shared_ptr<ZTVOffscreen> image;
    GetResourceImage(image, record.baseImageId, package);
    // Has to come before the casts below, which would cut a wider side down to a wrong 32-bit
    // value.
    if (!FitsInt32(Width(record.baseRect)) || !FitsInt32(Height(record.baseRect))) Throw(2);
    const auto w = static_cast<int32_t>(Width(record.baseRect));
    const auto h = static_cast<int32_t>(Height(record.baseRect));
    const int64_t W = ResourceScaleX(w);
    const int64_t H = ResourceScaleY(h);

    std::shared_ptr<ZTPiece> piece;
    // When scaling changes neither side, the base picture is used as it is and the variants are
    // not looked at.
    if (W == w && H == h) {
        piece = services.makePiece(image, record.baseRect);
    } else {
        SRect rect = record.baseRect;
        int64_t c = w;
        // Looks for the narrowest picture at least W wide, or the widest one if all are narrower.
        // With base 16, W 24 and variants 20, 32 and 48, c goes 16, 20, 32 and stays there, as 48
        // is not below 32. With W 64 it ends at 48.
        for (int32_t i = 0; i < record.variantCount; ++i) {
            const SPictureVariant& variant = record.variants[i];
            const int64_t v = Width(variant.rect);
            if ((c < W && (v >= W || v > c)) || (c > W && v >= W && v < c)) {
                GetResourceImage(image, variant.imageId, package);
                rect = variant.rect;
                c = v;
            }
        }
        // A variant that already has the target size is used directly, without a stretch.
        if (Width(rect) == W && Height(rect) == H) {
            piece = services.makePiece(image, rect);
        } else {
            std::shared_ptr<ZTVOffscreen> scaled;
            // A target side of zero or less leaves scaled null and so ends in code 2, like a
            // failed stretch.
            if (W > 0 && H > 0) scaled = services.stretchImage(image, rect, int32_t(W), int32_t(H));
            if (!scaled) Throw(2);
            // The stretched image holds just this picture, so its rectangle starts at the origin
            // whatever the source rectangle was.
            piece = services.makePiece(scaled, SRect{0, 0, int32_t(W), int32_t(H)});
        }
    }
    // Stored only on success; after an exception the slot stays empty and the next request builds
    // again.
    record.piece = piece;
    return piece;
}

// Shared path of the four kinds that are not cached as objects: find the entry, seek to it, open a
// record there and pass it to the builder. T is deduced from the builder's type, so callers don't
// name it.
template <class T>
std::shared_ptr<T> ZTResourceGroup::BuildFromRecord(
    ZTImportStream& stream, uint32_t kind, uint16_t entry, const std::shared_ptr<ZTResource>& package,
    std::shared_ptr<T> (*build)(ZTImportResourceStream&, const std::shared_ptr<ZTResource>&)) {
    // A copy of the location, so nothing below depends on how long the table lives.
    const SResourceLocation where = LoadKindTable(stream, kind)->Lookup(entry);
    SeekEntry(stream, where.offset);
    ZTImportResourceStream record(stream);
    return build(record, package);
}

std::shared_ptr<ZTMenu> ZTResourceGroup::GetMenu(ZTImportStream& stream, uint16_t entry,
                                                 const std::shared_ptr<ZTResource>& package) {
    return BuildFromRecord(stream, kMenus, entry, package, GetResourceMenuReader());
}

std::shared_ptr<ZTView> ZTResourceGroup::CreateView(ZTImportStream& stream, uint16_t entry,
                                                    const std::shared_ptr<ZTResource>& package) {
    return BuildFromRecord(stream, kViews, entry, package, GetResourceViewCreator());
}

std::shared_ptr<ZTWindow> ZTResourceGroup::CreateWindow(ZTImportStream& stream, uint16_t entry,
                                                        const std::shared_ptr<ZTResource>& package) {
    return BuildFromRecord(stream, kWindows, entry, package, GetResourceWindowCreator());
}

std::shared_ptr<ZTCommandShortcut> ZTResourceGroup::GetCommandShortcut(ZTImportStream& stream, uint16_t entry,
                                                                       const std::shared_ptr<ZTResource>& package) {
    return BuildFromRecord(stream, kCommandShortcuts, entry, package, GetResourceCommandShortcutReader());
}

// Works like LoadPictureRecords, with a hot spot added as field 3 and in each variant, which moves
// the count to field 4 and the list to field 5. Variants are not sorted here, so GetCursor has to
// cope with any order.
void ZTResourceGroup::LoadCursorRecords(ZTImportStream& stream) {
    ZTResourceEntryList entries;
    ReadKindEntries(entries, stream, kCursors);
    std::map<uint16_t, SCursorRecord> cursors;
    const ZTString section("ZTCursor");
    for (const SResourceEntry& e : entries) {
        if (!IsEntryNumber(e.id) || cursors.count(uint16_t(e.id))) continue;
        SeekEntry(stream, e.offset);
        ZTImportResourceStream record(stream);
        if (!record.IsSection(section)) continue;
        SCursorRecord c;
        c.baseImageId = record.ReadUInt32(1);
        c.baseRect = record.ReadRect(2);
        c.hotSpot = record.ReadPoint(3);
        c.variantCount = std::clamp(record.ReadInt32(4), 0, kMaxPictureVariants);
        {
            ZTImportResourceStream list(record, 5);
            for (int32_t i = 0; i < c.variantCount; ++i) {
                ZTImportResourceStream variant(list, i + 1);
                c.variants[i].imageId = variant.ReadUInt32(1);
                c.variants[i].rect = variant.ReadRect(2);
                c.variants[i].hotSpot = variant.ReadPoint(3);
            }
        }
        cursors.emplace(uint16_t(e.id), c);
    }
    m_cursors.swap(cursors);
}

const ZTResourceGroup::SCursorRecord* ZTResourceGroup::FindCursorRecord(ZTImportStream& stream, uint16_t entry) {
    if (m_cursors.empty()) LoadCursorRecords(stream);
    auto it = m_cursors.find(entry);
    return it == m_cursors.end() ? nullptr : &it->second;
}

std::shared_ptr<ZTCursor> ZTResourceGroup::GetCursor(ZTImportStream& stream, uint16_t entry,
                                                     const std::shared_ptr<ZTResource>& package) {
    if (m_cursors.empty()) LoadCursorRecords(stream);
    auto it = m_cursors.find(entry);
    if (it == m_cursors.end()) Throw(2);
    SCursorRecord& record = it->second;
    if (record.cursor) return record.cursor;

    const ResourceCursorMaker make = GetResourceCursorMaker();
    const auto stretch = GetResourceImageServices().stretchImage;

    std::shared_ptr<ZTVOffscreen> image;
    GetResourceImage(image, record.baseImageId, package);
    SRect rect = record.baseRect;
    SPoint hot = record.hotSpot;
    if (!FitsInt32(Width(rect)) || !FitsInt32(Height(rect))) Throw(2);
    const auto w = static_cast<int32_t>(Width(rect));
    const auto h = static_cast<int32_t>(Height(rect));
    const int64_t W = ResourceScaleX(w);
    const int64_t H = ResourceScaleY(h);

    if (W != w || H != h) {
        int64_t c = w;
        // Takes only variants at least W wide and ends on the narrowest of them, whatever their
        // order. With base 32, W 48 and variants 40, 96 and 64, it skips 40, takes 96, then 64. If
        // all are narrower, the base picture stays, unlike in GetPiece.
        for (int32_t i = 0; i < record.variantCount; ++i) {
            const SCursorVariant& variant = record.variants[i];
            const int64_t v = Width(variant.rect);
            if ((c < W && v >= W) || (c > W && v >= W && v < c)) {
                GetResourceImage(image, variant.imageId, package);
                rect = variant.rect;
                hot = variant.hotSpot;
                c = v;
            }
        }
        std::shared_ptr<ZTVOffscreen> scaled;
        if (stretch && W > 0 && H > 0 && IsDrawable(rect)) scaled = stretch(image, rect, int32_t(W), int32_t(H));
        // Without a stretched image the cursor keeps the chosen picture at its own size and hot
        // spot, where GetPiece would throw.
        if (scaled) {
            // Moves the hot spot to the picture's corner and scales it: x 14 in a rectangle with
            // left 10 and width 32, for W 48, gives 4 * 48 / 32 = 6. This must precede the new
            // rect, whose left and width would spoil the sum. The divisors are positive because
            // IsDrawable passed.
            hot = SPoint{int32_t((int64_t(hot.x) - rect.left) * W / Width(rect)),
                         int32_t((int64_t(hot.y) - rect.top) * H / Height(rect))};
            rect = SRect{0, 0, int32_t(W), int32_t(H)};
            image = scaled;
        }
    }

    std::vector<SCursorImage> highResolution;
    const int64_t w2 = Width(rect), h2 = Height(rect);
    // Guards the divisions below; an empty or reversed rectangle leaves the high-resolution list
    // empty.
    if (w2 > 0 && h2 > 0) {
        for (int32_t i = 0; i < record.variantCount; ++i) {
            const SCursorVariant& variant = record.variants[i];
            // The whole factor that both sides support: for a 32 by 32 cursor, an 80 by 64 variant
            // gives 3 and 2, so k is 2. A factor of 1 or less adds no detail and is skipped.
            const int64_t k = std::min(RoundRatio(double(Width(variant.rect)) / double(w2)),
                                       RoundRatio(double(Height(variant.rect)) / double(h2)));
            if (k <= 1 || !FitsInt32(k * w2) || !FitsInt32(k * h2)) continue;
            std::shared_ptr<ZTVOffscreen> source;
            GetResourceImage(source, variant.imageId, package);
            std::shared_ptr<ZTVOffscreen> big;
            if (stretch && IsDrawable(variant.rect)) big = stretch(source, variant.rect, int32_t(k * w2), int32_t(k * h2));
            // High-resolution images are extras, so one that cannot be stretched is left out and
            // the cursor is still made.
            if (!big) continue;
            // The hot spot measured from the rectangle's corner: the base rectangle need not start at the origin.
            highResolution.emplace_back(big, SRect{0, 0, int32_t(k * w2), int32_t(k * h2)},
                                        SPoint{int32_t(k * (int64_t(hot.x) - rect.left)), int32_t(k * (int64_t(hot.y) - rect.top))});
        }
    }

    record.cursor = make(image, rect, hot, highResolution);
    return record.cursor;
}

std::shared_ptr<ZTModuleInfo> ZTResourceGroup::GetModuleInfo(ZTImportStream& stream, uint16_t entry,
                                                             const std::shared_ptr<ZTResource>& package) {
    // The first request builds the infos of the whole group with its own package argument; while
    // the map is filled, later calls do not use theirs. An exception from any record leaves the
    // map empty.
    if (m_moduleInfos.empty()) {
        const ResourceModuleInfoReader read = GetResourceModuleInfoReader();
        ZTResourceEntryList entries;
        ReadKindEntries(entries, stream, kModuleRecords);
        std::map<uint16_t, std::shared_ptr<ZTModuleInfo>> infos;
        for (const SResourceEntry& e : entries) {
            if (!IsEntryNumber(e.id) || infos.count(uint16_t(e.id))) continue;
            SeekEntry(stream, e.offset);
            ZTImportResourceStream record(stream);
            infos.emplace(uint16_t(e.id), read(record, package));
        }
        m_moduleInfos.swap(infos);
    }
    auto it = m_moduleInfos.find(entry);
    if (it == m_moduleInfos.end()) Throw(2);
    return it->second;
}

} // namespace Zantor
