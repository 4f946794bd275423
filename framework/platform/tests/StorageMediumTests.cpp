// The storage-medium operations of the data object: moving a clipboard item's handle into a medium, and
// copying a medium for a caller (duplicated handles, the release object shared).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/platform/DataObjectWin.h"
#include "framework/platform/FormDataMediumWin.h"
#include "win32compat/Windows.h"
#include "win32compat/gdi/GdiObjects.h"

using namespace Zantor::Legacy;

namespace {

// A release object that only counts its references.
struct CountingRelease final : IUnknown {
    int references = 1;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ULONG(++references); }
    ULONG Release() override { return ULONG(--references); }
};

HGLOBAL Block(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

std::string BytesOf(HGLOBAL h) {
    const auto* p = static_cast<const char*>(GlobalLock(h));
    std::string out(p, GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

// Every pixel row of a bitmap's canvas, byte for byte.
std::string PixelsOf(HBITMAP bitmap) {
    auto object = w32c::GdiObjectAs<w32c::Bitmap>(HGDIOBJ(bitmap));
    if (!object) return "no bitmap";
    const w32c::Canvas c = object->GetCanvas();
    std::string out;
    for (int y = 0; y < c.height; ++y)
        out.append(reinterpret_cast<const char*>(c.Row(y)), size_t(c.width) * size_t(c.format.bytes));
    return out;
}

} // namespace

TEST(StorageMedium, ClipboardItemKindsDecideWhetherTheHandleMoves) {
    const struct {
        DWORD kind;
        bool moves;
    } kinds[] = {{0, false}, {1, true}, {2, true}, {3, false}, {4, false}, {8, false},
                 {16, true}, {32, true}, {64, true}, {128, false}};
    for (const auto& k : kinds) {
        HGLOBAL h = Block("ab");
        SLegacyFormDataMedium* item = MakeFormDataMedium(0x100u, CF_TEXT, h, k.kind, 0);
        CountingRelease unk;
        STGMEDIUM medium{};
        medium.tymed = 77;
        medium.pUnkForRelease = &unk;
        MediumFromClipboardItem(medium, item);
        EXPECT_EQ(medium.pUnkForRelease, nullptr) << k.kind;
        EXPECT_EQ(unk.references, 1) << k.kind;
        if (k.moves) {
            EXPECT_EQ(medium.tymed, k.kind);
            EXPECT_EQ(medium.hGlobal, h) << k.kind;
            EXPECT_EQ(item->handle, nullptr) << k.kind;
        } else {
            EXPECT_EQ(medium.tymed, DWORD(TYMED_NULL)) << k.kind;
            EXPECT_EQ(item->handle, h) << k.kind;
        }
        FreeFormDataMedium(item);
        GlobalFree(h);
    }
    // No item: an empty medium.
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    MediumFromClipboardItem(medium, nullptr);
    EXPECT_EQ(medium.tymed, DWORD(TYMED_NULL));
}

TEST(StorageMedium, GlobalBlocksAreCopiedWithTheReleaseObjectShared) {
    const std::string bytes("text\0with a zero", 16);
    for (DWORD kind : {DWORD(TYMED_HGLOBAL), DWORD(TYMED_MFPICT), DWORD(TYMED_ENHMF)}) {
        CountingRelease unk;
        STGMEDIUM source{};
        source.tymed = kind;
        source.hGlobal = Block(bytes);
        source.pUnkForRelease = &unk;
        STGMEDIUM copy{};
        const FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, kind};
        ASSERT_TRUE(CopyStorageMedium(format, source, copy)) << kind;
        EXPECT_EQ(copy.tymed, kind);
        EXPECT_NE(copy.hGlobal, source.hGlobal);
        EXPECT_EQ(BytesOf(copy.hGlobal), bytes);
        EXPECT_EQ(copy.pUnkForRelease, &unk);
        EXPECT_EQ(unk.references, 2) << "one more reference for the copy";
        GlobalFree(copy.hGlobal);
        GlobalFree(source.hGlobal);
    }
    // Without a release object the copy has none.
    STGMEDIUM source{};
    source.tymed = TYMED_HGLOBAL;
    source.hGlobal = Block("x");
    STGMEDIUM copy{};
    ASSERT_TRUE(CopyStorageMedium(FORMATETC{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, source, copy));
    EXPECT_EQ(copy.pUnkForRelease, nullptr);
    ReleaseStgMedium(&copy);
    ReleaseStgMedium(&source);
}

TEST(StorageMedium, BitmapsAreCopiedPixelForPixel) {
    auto original = std::make_shared<w32c::Bitmap>(5, 3, true, w32c::PixelFormat{});
    const w32c::Canvas canvas = original->GetCanvas();
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 5 * 4; ++i) canvas.Row(y)[i] = uint8_t(y * 31 + i * 7 + 3);
    HBITMAP bitmap = HBITMAP(w32c::NewGdiObject(original));
    const std::string pixels = PixelsOf(bitmap);
    CountingRelease unk;
    STGMEDIUM source{};
    source.tymed = TYMED_GDI;
    source.hBitmap = bitmap;
    source.pUnkForRelease = &unk;
    STGMEDIUM copy{};
    ASSERT_TRUE(CopyStorageMedium(FORMATETC{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI}, source, copy));
    EXPECT_EQ(copy.tymed, DWORD(TYMED_GDI));
    ASSERT_NE(copy.hBitmap, nullptr);
    EXPECT_NE(copy.hBitmap, bitmap);
    EXPECT_EQ(unk.references, 2);
    // The copy keeps its pixels when the original changes.
    for (int y = 0; y < 3; ++y) std::memset(canvas.Row(y), 0, 5 * 4);
    EXPECT_EQ(PixelsOf(copy.hBitmap), pixels);
    EXPECT_NE(PixelsOf(bitmap), pixels);
    DeleteObject(copy.hBitmap);
    DeleteObject(bitmap);
}

TEST(StorageMedium, EmptyMediaCopyTheirReleaseObjectOnly) {
    CountingRelease unk;
    STGMEDIUM source{};
    source.tymed = TYMED_NULL;
    source.pUnkForRelease = &unk;
    STGMEDIUM copy{};
    copy.tymed = TYMED_HGLOBAL;
    EXPECT_TRUE(CopyStorageMedium(FORMATETC{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL}, source, copy));
    EXPECT_EQ(copy.tymed, DWORD(TYMED_NULL));
    EXPECT_EQ(copy.pUnkForRelease, &unk);
    EXPECT_EQ(unk.references, 2);
    source.pUnkForRelease = nullptr;
    EXPECT_TRUE(CopyStorageMedium(FORMATETC{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL}, source, copy));
    EXPECT_EQ(copy.pUnkForRelease, nullptr);
}

TEST(StorageMedium, UnsupportedKindsAndFailedDuplicationsAreReported) {
    CountingRelease unk, other;
    // Kinds that are not copied: the destination is not touched.
    for (DWORD kind : {DWORD(TYMED_FILE), DWORD(TYMED_ISTREAM), DWORD(TYMED_ISTORAGE), DWORD(3), DWORD(128)}) {
        STGMEDIUM source{};
        source.tymed = kind;
        source.hGlobal = Block("abc");
        source.pUnkForRelease = &unk;
        STGMEDIUM copy{};
        copy.tymed = 99;
        copy.pUnkForRelease = &other;
        EXPECT_FALSE(CopyStorageMedium(FORMATETC{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, kind}, source, copy)) << kind;
        EXPECT_EQ(copy.tymed, 99u) << kind;
        EXPECT_EQ(copy.hGlobal, nullptr) << kind;
        EXPECT_EQ(copy.pUnkForRelease, &other) << kind;
        GlobalFree(source.hGlobal);
    }
    EXPECT_EQ(unk.references, 1);

    // Duplications that give nothing: a missing handle, an empty block, a bitmap format over a block. The
    // handle comes back null; kind and release object stay as they were.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    HGLOBAL block = Block("abc");
    const struct {
        HGLOBAL handle;
        CLIPFORMAT format;
        DWORD kind;
    } failures[] = {{nullptr, CF_TEXT, TYMED_HGLOBAL}, {empty, CF_TEXT, TYMED_HGLOBAL}, {block, CF_BITMAP, TYMED_GDI}};
    for (const auto& f : failures) {
        STGMEDIUM source{};
        source.tymed = f.kind;
        source.hGlobal = f.handle;
        source.pUnkForRelease = &unk;
        STGMEDIUM copy{};
        copy.tymed = 99;
        copy.hGlobal = block;
        copy.pUnkForRelease = &other;
        EXPECT_FALSE(CopyStorageMedium(FORMATETC{f.format, nullptr, DVASPECT_CONTENT, -1, f.kind}, source, copy));
        EXPECT_EQ(copy.hGlobal, nullptr);
        EXPECT_EQ(copy.tymed, 99u);
        EXPECT_EQ(copy.pUnkForRelease, &other);
    }
    EXPECT_EQ(unk.references, 1);
    EXPECT_EQ(other.references, 1);
    if (empty) GlobalFree(empty);
    GlobalFree(block);
}
