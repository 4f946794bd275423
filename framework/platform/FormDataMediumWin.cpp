/*
 * Packs text, file paths, images and private data into handles for Windows data transfer, and
 * reads text and private data back. Most builders fill a global block, BitmapMedium a GDI bitmap,
 * and each puts its handle into an owned record through MakeFormDataMedium. FreeFormDataMedium
 * later frees the handle by its medium, unless TakeFormDataMediumHandle took it out or the record
 * only wraps someone else's handle. The image builders share ImageReader, which walks the source
 * block by block and reports blocks without data separately.
 */
#include "framework/platform/FormDataMediumWin.h"

#include <cstring>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "framework/platform/ClipboardFormatsWin.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor::Legacy {

// DataToFormDataMedium writes this behind its length and FormDataMediumToData compares every byte,
// so blocks written with a different marker read back as empty.
const char kPrivateDataMarker[kPrivateMarkerLength] = "5Q0R7V2A-3E8D-4C61-9B0F-7D2E4A6C8B13";

namespace {

// Keeps the casts of text lengths to int and int32_t in range.
constexpr uint32_t kLongestText = 0x0FFFFFFF;

[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }

// A zero-filled moveable block (ZTException code 400 when there is no memory).
HGLOBAL NewBlock(size_t bytes) {
    // Clipboard and OLE transfers expect moveable memory. The builders rely on the zero fill for
    // terminators and row padding they never write.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!h) throw ZTAllocException(400, "", 0, "", int64_t(bytes));
    return h;
}

// Locked for the scope.
class Locked {
public:
    // m_handle is declared before m_bytes and so is set before GlobalLock reads it. A failed lock
    // leaves m_bytes null, and then nothing is unlocked.
    explicit Locked(HANDLE h) : m_handle(HGLOBAL(h)), m_bytes(static_cast<uint8_t*>(GlobalLock(m_handle))) {}
    ~Locked() {
        if (m_bytes) GlobalUnlock(m_handle);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    uint8_t* Bytes() const { return m_bytes; }
    // GlobalSize can exceed the size asked for, so readers need a terminator or a stored length to
    // find the end of the data.
    size_t Size() const { return m_bytes ? GlobalSize(m_handle) : 0; }

private:
    HGLOBAL m_handle;
    uint8_t* m_bytes;
};

void PutBigEndian(uint8_t* p, uint32_t v) {
    // The highest byte goes first: 300 becomes 0, 0, 1, 44.
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

uint32_t GetBigEndian(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

template <class T>
void Put(uint8_t* p, T v) {
    // Copying bytes puts no alignment demand on p.
    std::memcpy(p, &v, sizeof v);
}

uint16_t FormatOfTypeName(const ZTString& typeName) {
    // A format left at 0 makes the callers fall back to CF_UNICODETEXT for text and CF_BITMAP for
    // images.
    uint16_t format = 0;
    GetStandardFormatFromName(format, typeName);
    return format;
}

// Over white: full alpha keeps the colour, none gives white.
inline uint8_t OverWhite(uint32_t c, uint32_t a) {
    if (a == 255) return uint8_t(c);
    if (a == 0) return 255;
    // 65025 is 255 * 255. For c = 100 and a = 128 this is (65025 - 155 * 128) / 255 = 177. The
    // product cannot exceed 65025, so the unsigned subtraction does not wrap.
    return uint8_t((65025 - (255 - c) * a) / 255);
}

// The 8-bit colour image open whole for reading, or nothing.
struct ImageReader {
    explicit ImageReader(ZTVOffscreen* image) : accessor(image) {}
    bool Open() {
        if (accessor.LockAll(0) != 1) return false;
        ps = accessor.GetImagePixelBytes();
        aps = accessor.GetAlphaPixelBytes();
        // The row code reads one byte per channel, so images with wider channels are refused.
        return accessor.GetChannelBytes() <= 1 && (accessor.GetChannelOrder() & 0x20) != 0;
    }
    // Calls row(y, left, right, colour, alpha) for every row of a block with data (after begin(rect)) and
    // absent(rect) for the others, block by block; the pixel strides are ps and aps, set by Open.
    template <class Row, class Absent, class Begin>
    void Walk(Row row, Absent absent, Begin begin) {
        ZTVBlockGetter blocks(accessor, 1);
        const int32_t rs = accessor.GetImageRowBytes(), ars = accessor.GetAlphaRowBytes();
        SRect p;
        while (blocks.NextBlock(p)) {
            // A block without an address for both colour and alpha goes to absent, so row never
            // has to test for null.
            if (!accessor.PixelAddress(p.left, p.top) || !accessor.ColorAddress() || !accessor.AlphaAddress()) {
                absent(p);
                continue;
            }
            // Must come before the rows: BitmapMedium uses it to send off the previous block and
            // to note where the new one lies.
            begin(p);
            const uint8_t* color = accessor.ColorAddress();
            const uint8_t* alpha = accessor.AlphaAddress();
            // Both addresses belong to the block's top left pixel, so the row offset counts from
            // p.top, not from the top of the image.
            for (int32_t y = p.top; y < p.bottom; ++y)
                row(y, p.left, p.right, color + ptrdiff_t(y - p.top) * rs, alpha + ptrdiff_t(y - p.top) * ars);
        }
    }
    ZTVOffscreenAccessor accessor;
    int32_t ps = 0, aps = 0;
};

SLegacyFormDataMedium* DibMedium(ImageReader& r, int32_t w, int32_t h) {
    // DIB rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
    // gives 16.
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    HGLOBAL block = NewBlock(stride * size_t(h) + 40);
    {
        // The inner scope ends the lock before the handle goes into the record.
        Locked l(block);
        uint8_t* b = l.Bytes();
        BITMAPINFOHEADER head{};
        head.biSize = 40;
        head.biWidth = w;
        head.biHeight = h;
        head.biPlanes = 1;
        head.biBitCount = 24;
        std::memcpy(b, &head, sizeof head);
        // A positive biHeight means the bottom row is stored first. With h = 10, row 0 lands at
        // position 9 and row 9 directly behind the 40-byte header.
        auto row = [&](int32_t y) { return b + 40 + size_t(h - 1 - y) * stride; };
        r.Walk(
            [&](int32_t y, int32_t left, int32_t right, const uint8_t* c, const uint8_t* a) {
                uint8_t* p = row(y) + size_t(left) * 3;
                for (int32_t x = left; x < right; ++x, p += 3, c += r.ps, a += r.aps) {
                    // DIB pixels are blue, green, red. The bytes are not swapped, so the source
                    // must hold them in that order.
                    p[0] = OverWhite(c[0], a[0]);
                    p[1] = OverWhite(c[1], a[0]);
                    p[2] = OverWhite(c[2], a[0]);
                }
            },
            [&](const SRect& p) {
                // White is also what OverWhite gives for alpha 0, so missing blocks look like
                // clear ones.
                for (int32_t y = p.top; y < p.bottom; ++y) std::memset(row(y) + size_t(p.left) * 3, 255, size_t(p.right - p.left) * 3);
            },
            [](const SRect&) {});
    }
    return MakeFormDataMedium(kFixedFormatImage, CF_DIB, block, kMediumGlobal, 1);
}

// Unlike DibMedium, this keeps the alpha channel and leaves the colours unblended.
SLegacyFormDataMedium* DibV5Medium(ImageReader& r, int32_t w, int32_t h) {
    // Four bytes per pixel need no row padding.
    const size_t stride = size_t(w) * 4;
    HGLOBAL block = NewBlock(stride * size_t(h) + 136);
    {
        Locked l(block);
        uint8_t* b = l.Bytes();
        BITMAPV5HEADER head{};
        head.bV5Size = 124;
        head.bV5Width = w;
        head.bV5Height = h;
        head.bV5Planes = 1;
        head.bV5BitCount = 32;
        head.bV5Compression = BI_BITFIELDS;
        head.bV5SizeImage = DWORD(size_t(w) * size_t(h) * 4);
        head.bV5RedMask = 0x00FF0000;
        head.bV5GreenMask = 0x0000FF00;
        head.bV5BlueMask = 0x000000FF;
        head.bV5AlphaMask = 0xFF000000;
        head.bV5CSType = 0x57696E20;  // "Win "
        head.bV5Intent = 4;           // LCS_GM_IMAGES
        std::memcpy(b, &head, sizeof head);
        // The three colour masks are written again behind the 124-byte header, so the pixels start
        // at 124 + 12 = 136.
        Put<uint32_t>(b + 124, 0x00FF0000);
        Put<uint32_t>(b + 128, 0x0000FF00);
        Put<uint32_t>(b + 132, 0x000000FF);
        auto row = [&](int32_t y) { return b + 136 + size_t(h - 1 - y) * stride; };
        r.Walk(
            [&](int32_t y, int32_t left, int32_t right, const uint8_t* c, const uint8_t* a) {
                uint8_t* p = row(y) + size_t(left) * 4;
                for (int32_t x = left; x < right; ++x, p += 4, c += r.ps, a += r.aps) {
                    p[0] = c[0];
                    p[1] = c[1];
                    p[2] = c[2];
                    p[3] = a[0];
                }
            },
            [&](const SRect& p) {
                for (int32_t y = p.top; y < p.bottom; ++y) {
                    uint8_t* q = row(y) + size_t(p.left) * 4;
                    // Clear pixels are stored as white, so a reader that ignores alpha sees white
                    // here, not black.
                    for (int32_t x = p.left; x < p.right; ++x, q += 4) q[0] = q[1] = q[2] = 255, q[3] = 0;
                }
            },
            [](const SRect&) {});
    }
    return MakeFormDataMedium(kFixedFormatImage, CF_DIBV5, block, kMediumGlobal, 1);
}

// Collects each source block in scratch and draws it into the bitmap when the next block begins or
// the walk ends. Answers null when GDI gives no device context or bitmap.
SLegacyFormDataMedium* BitmapMedium(ImageReader& r, int32_t w, int32_t h) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!dc) return nullptr;
    // The screen's pixels are 32-bit, so a 32-bit section is compatible with it.
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = w;
    // A negative height puts the top row first, so y needs no flipping here.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ previous = SelectObject(dc, bitmap);
    const int32_t bw = r.accessor.GetLayout().HorizontalBlockWide, bh = r.accessor.GetLayout().VerticalBlockWide;
    // Holds one full block. Its row length stays bw even when a block at the image's edge is
    // narrower.
    std::vector<uint8_t> scratch(size_t(bw) * size_t(bh) * 4);
    BITMAPINFO block{};
    block.bmiHeader.biSize = 40;
    block.bmiHeader.biWidth = bw;
    block.bmiHeader.biHeight = -bh;
    block.bmiHeader.biPlanes = 1;
    block.bmiHeader.biBitCount = 32;
    // The rectangle now held in scratch; empty means there is nothing to draw.
    SRect current{0, 0, 0, 0};
    auto flush = [&] {
        if (current.IsEmpty()) return;
        // Source and target have the same size, so nothing is scaled.
        StretchDIBits(dc, current.left, current.top, (current.right - current.left), (current.bottom - current.top), 0, 0, (current.right - current.left),
                      (current.bottom - current.top), scratch.data(), &block, DIB_RGB_COLORS, SRCCOPY);
        current = SRect{0, 0, 0, 0};
    };
    const int32_t ps = r.ps, aps = r.aps;
    r.Walk(
        [&](int32_t y, int32_t left, int32_t right, const uint8_t* c, const uint8_t* a) {
            // Positions count from the current block's corner. With bw = 64, the block's third row
            // starts at byte 2 * 64 * 4 = 512.
            uint8_t* q = scratch.data() + (size_t(y - current.top) * size_t(bw) + size_t(left - current.left)) * 4;
            // Runs of four opaque or four clear pixels go as a group.
            for (int32_t x = left; x < right;) {
                // Fewer than four remaining pixels are handled one at a time below.
                if (x + 4 <= right) {
                    const uint32_t a0 = a[0], a1 = a[aps], a2 = a[2 * aps], a3 = a[3 * aps];
                    // The AND is 255 only when all four alphas are 255, and then the colours can
                    // be copied without blending. With 255, 255, 254, 255 one pixel goes through
                    // OverWhite, and the test starts again at the next.
                    if ((a0 & a1 & a2 & a3) == 255) {
                        for (int k = 0; k < 4; ++k, q += 4, c += ps) q[0] = c[0], q[1] = c[1], q[2] = c[2];
                        a += 4 * aps;
                        x += 4;
                        continue;
                    }
                    // The OR is 0 only when all four alphas are 0. Four white pixels are 16 bytes.
                    if ((a0 | a1 | a2 | a3) == 0) {
                        std::memset(q, 255, 16);
                        q += 16;
                        c += 4 * ps;
                        a += 4 * aps;
                        x += 4;
                        continue;
                    }
                }
                q[0] = OverWhite(c[0], a[0]);
                q[1] = OverWhite(c[1], a[0]);
                q[2] = OverWhite(c[2], a[0]);
                q += 4;
                c += ps;
                a += aps;
                ++x;
            }
        },
        [&](const SRect& p) {
            // The waiting block is drawn first, which also leaves current empty while this area is
            // filled directly.
            flush();
            RECT rect{p.left, p.top, p.right, p.bottom};
            FillRect(dc, &rect, HBRUSH(GetStockObject(WHITE_BRUSH)));
        },
        [&](const SRect& p) {
            flush();
            current = p;
        });
    // No further block begins after the last one, so it has to be drawn here.
    flush();
    // The bitmap must leave the device context before its handle is passed on.
    SelectObject(dc, previous);
    DeleteDC(dc);
    // The GDI medium makes FreeFormDataMedium call DeleteObject instead of GlobalFree.
    return MakeFormDataMedium(kFixedFormatImage, CF_BITMAP, bitmap, kMediumGdi, 1);
}

// The index of the first zero unit inside count units; code 1 when there is none or it lies too far.
template <class Unit>
size_t TerminatorIndex(const Unit* units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (units[i] != 0) continue;
        if (i > kLongestText) Throw(1);
        return i;
    }
    Throw(1);
}

} // namespace

SLegacyFormDataMedium* MakeFormDataMedium(uint32_t kind, uint16_t format, HANDLE handle, DWORD medium, int32_t owned) {
    return new SLegacyFormDataMedium{kind, format, handle, medium, owned};
}

SLegacyFormDataMedium* WrapFormDataMedium(uint32_t kind, uint16_t format, HANDLE handle) {
    if (!kind || !format || !handle) return nullptr;
    // With owned at 0, freeing the record leaves the handle to whoever supplied it.
    return MakeFormDataMedium(kind, format, handle, 0, 0);
}

void FreeFormDataMedium(SLegacyFormDataMedium* record) {
    if (!record) return;
    // A handle already taken out is null here, so only the record goes.
    if (record->owned && record->handle) {
        if (record->medium == kMediumGlobal) GlobalFree(HGLOBAL(record->handle));
        else if (record->medium == kMediumGdi) DeleteObject(HGDIOBJ(record->handle));
    }
    delete record;
}

HANDLE TakeFormDataMediumHandle(SLegacyFormDataMedium* record) {
    if (!record) return nullptr;
    HANDLE h = record->handle;
    // From here the caller owns the handle. The record still exists and needs FreeFormDataMedium.
    record->handle = nullptr;
    return h;
}

uint16_t GetFormDataMediumFormat(const SLegacyFormDataMedium* record) { return record ? record->format : 0; }

DWORD GetFormDataMediumKind(const SLegacyFormDataMedium* record) { return record ? record->medium : 0; }

SLegacyFormDataMedium* TextToFormDataMedium(const ZTString& text, uint16_t format) {
    const std::u16string_view units = text.GetView();
    HGLOBAL block = nullptr;
    if (format == CF_TEXT) {
        // WideCharToMultiByte fails on a length of 0, so empty text skips it. This first call only
        // counts the bytes; the second one writes them.
        const int n = units.empty() ? 0
                                    : WideCharToMultiByte(CP_ACP, 0, units.data(), int(units.size()), nullptr, 0,
                                                          nullptr, nullptr);
        block = NewBlock(size_t(n) + 1);
        Locked l(block);
        if (n > 0)
            WideCharToMultiByte(CP_ACP, 0, units.data(), int(units.size()), reinterpret_cast<LPSTR>(l.Bytes()), n,
                                nullptr, nullptr);
        l.Bytes()[n] = 0;
    } else if (format == CF_UNICODETEXT) {
        // The two extra bytes stay zero and end the text: 3 units take 8 bytes.
        block = NewBlock(units.size() * 2 + 2);
        Locked l(block);
        // The lock lasts to the end of this branch, so the block is unlocked before the record is
        // made.
        if (!units.empty()) std::memcpy(l.Bytes(), units.data(), units.size() * 2);
    }
    return MakeFormDataMedium(kFixedFormatText, format, block, kMediumGlobal, 1);
}

SLegacyFormDataMedium* TextToFormDataMediumForType(const ZTString& text, const ZTString& typeName) {
    const uint16_t format = FormatOfTypeName(typeName);
    return TextToFormDataMedium(text, format == CF_TEXT ? CF_TEXT : CF_UNICODETEXT);
}

SLegacyFormDataMedium* FilePathsToFormDataMedium(const ZTPathList& paths, const ZTString&) {
    size_t units = 0;
    for (const auto& p : paths)
        if (p) units += size_t(p->GetLength()) + 1;
    // A 20-byte header, each path with its zero, and one more zero to end the list. Two paths of 4
    // units need 20 + 10 * 2 + 2 = 42 bytes.
    HGLOBAL block = NewBlock(20 + units * 2 + 2);
    {
        Locked l(block);
        uint8_t* b = l.Bytes();
        Put<uint32_t>(b, 20);      // offset of the file list
        Put<uint32_t>(b + 16, 1);  // wide names
        uint8_t* at = b + 20;
        for (const auto& p : paths) {
            // Must skip the same entries as the count above, or the block size would not match
            // what is written.
            if (!p) continue;
            const std::u16string_view v = p->GetView();
            std::memcpy(at, v.data(), v.size() * 2);
            // Steps over the path and its zero unit, which the zero-filled block already holds.
            at += (v.size() + 1) * 2;
        }
    }
    return MakeFormDataMedium(kFixedFormatFiles, CF_HDROP, block, kMediumGlobal, 1);
}

SLegacyFormDataMedium* ImageToFormDataMedium(const std::shared_ptr<ZTVOffscreen>& image,
                                             const ZTFixedFormDataImageInfo&, uint16_t format) {
    if (!image || (format != CF_DIB && format != CF_DIBV5 && format != CF_BITMAP)) return nullptr;
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    // The builders turn these into size_t for their block sizes, so zero and negative sizes stop
    // here.
    if (w <= 0 || h <= 0) return nullptr;
    ImageReader reader(image.get());
    if (!reader.Open()) return nullptr;
    if (format == CF_DIB) return DibMedium(reader, w, h);
    if (format == CF_DIBV5) return DibV5Medium(reader, w, h);
    return BitmapMedium(reader, w, h);
}

SLegacyFormDataMedium* ImageToFormDataMediumForType(const std::shared_ptr<ZTVOffscreen>& image,
                                                    const ZTFixedFormDataImageInfo& info, const ZTString& typeName) {
    uint16_t format = FormatOfTypeName(typeName);
    // A name that is neither of the two DIB formats gives a bitmap.
    if (format != CF_DIB && format != CF_DIBV5) format = CF_BITMAP;
    return ImageToFormDataMedium(image, info, format);
}

SLegacyFormDataMedium* DataToFormDataMedium(uint32_t kind, const ZTData& data) {
    std::vector<uint16_t> formats;
    // A kind that is not private, or one without a clipboard format, throws code 2 before any
    // memory is allocated.
    if (!IsPrivateDataKind(kind)) Throw(2);
    ClipboardFormatsOfDataKind(formats, kind);
    if (formats.empty()) Throw(2);
    const auto n = uint32_t(data.GetSize());
    // 45 is 4 bytes of marker length, 37 of marker and 4 of data length, so 100 data bytes take
    // 145.
    HGLOBAL block = NewBlock(size_t(n) + 45);
    {
        Locked l(block);
        uint8_t* b = l.Bytes();
        PutBigEndian(b, kPrivateMarkerLength);
        std::memcpy(b + 4, kPrivateDataMarker, kPrivateMarkerLength);
        // Offset 41 lies just behind the marker, whose 37 bytes are 36 characters and a zero.
        PutBigEndian(b + 41, n);
        if (n) std::memcpy(b + 45, data.GetBytes(), n);
    }
    // When a kind has several formats, the first one listed is used.
    return MakeFormDataMedium(kind, formats.front(), block, kMediumGlobal, 1);
}

void FormDataMediumToText(const SLegacyFormDataMedium* record, ZTString& out) {
    // Cleared first, so the early returns below leave empty text.
    out = ZTString();
    if (!record || !record->handle || record->kind == 0 || record->kind != kFixedFormatText) return;
    if (record->format != CF_TEXT && record->format != CF_UNICODETEXT) return;
    Locked l(record->handle);
    if (!l.Bytes()) return;
    if (record->format == CF_UNICODETEXT) {
        const auto* units = reinterpret_cast<const char16_t*>(l.Bytes());
        // The size is halved because the search counts 16-bit units. Anything behind the first
        // zero is ignored.
        const size_t n = TerminatorIndex(units, l.Size() / 2);
        out = ZTString(units, int32_t(n));
        return;
    }
    const auto* bytes = reinterpret_cast<const char*>(l.Bytes());
    const size_t n = TerminatorIndex(bytes, l.Size());
    // MultiByteToWideChar fails on a length of 0, and out is already empty.
    if (n == 0) return;
    const int count = MultiByteToWideChar(CP_ACP, 0, bytes, int(n), nullptr, 0);
    std::u16string units(size_t(count), u'\0');
    // The second call must write exactly as many units as the first one counted; any other result
    // throws code 2.
    if (MultiByteToWideChar(CP_ACP, 0, bytes, int(n), units.data(), count) != count) Throw(2);
    out = ZTString(std::u16string_view(units));
}

void FormDataMediumToData(const SLegacyFormDataMedium* record, ZTData& out) {
    out.Clear();
    if (!record || !record->handle || !IsPrivateDataKind(record->kind)) return;
    Locked l(record->handle);
    const uint8_t* b = l.Bytes();
    const size_t size = l.Size();
    // The size is tested before the length is read. It is 0 when the lock failed.
    if (!b || size < 4 || GetBigEndian(b) != kPrivateMarkerLength) return;
    if (size - 4 < kPrivateMarkerLength || std::memcmp(b + 4, kPrivateDataMarker, kPrivateMarkerLength) != 0) return;
    // The test above proved at least 41 bytes, so this subtraction cannot wrap; the same holds for
    // size - 45 below.
    if (size - 41 < 4) return;
    const uint32_t n = GetBigEndian(b + 41);
    // The stored length may be less than what the block holds, since blocks can be rounded up, but
    // not more. A block of 145 bytes takes n up to 100.
    if (n > size - 45) return;
    out.Assign(b + 45, int32_t(n));
}

} // namespace Zantor::Legacy
