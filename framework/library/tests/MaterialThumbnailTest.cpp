/*
 * Follows a thumbnail from the picture that is set, through its fitted copy in the file, to the
 * images handed out on request. Tests save a material with a picture, reopen the file, and look at
 * stored rows, image sizes and covered pixels, with Python as a second opinion on the file format
 * and the fit geometry. Handles for scaled copies share counted cache entries that go away with
 * the last handle, so the order in which handles and rows are dropped matters. The last tests
 * cover tone rendering and release on another thread.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/db/tests/DBTestKit.h"
#include "framework/library/tests/MaterialUtilityTestKit.h"
#include "framework/library/material/MaterialToneParameters.h"
#include "framework/library/material/ZTFileMaterialUtility.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/library/material/ZTMaterialThumbnail.h"
#include "framework/raster/ZTToneRenderer.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using dbtest::DBFile;
using dbtest::FileInRoot;
using testkit::Sqlite3;

// Full alpha makes the picture's area measurable by Covered, and FirstPlane reads it as 255. The
// three colour values differ, so the picture is not a plain grey.
std::shared_ptr<ZTVOffscreen> Opaque(int32_t w, int32_t h) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(w, h, 1);
    const uint32_t alpha = 0xFFFFFFFFu;
    ZTVOffscreen::FillRect(image.get(), image->GetBounds(), SVColorValue{0x80000000u, 0x40000000u, 0x20000000u}, &alpha);
    return image;
}

// Bounds of the pixels whose first plane is not 0.
SRect Covered(const std::shared_ptr<ZTVOffscreen>& image) {
    // Starts empty, so a picture with no covered pixel yields right == 0, which the tests use as
    // the sign of a blank image.
    SRect out{0, 0, 0, 0};
    image->ScanAlphaBounds(out, image->GetBounds(), 0, true);
    return out;
}

// Reads one pixel of the alpha plane. It answers 0 also when the image cannot be locked or the
// point has no address, so a test that expects 0 needs another check that something was drawn.
uint8_t FirstPlane(ZTVOffscreen& image, int32_t x, int32_t y) {
    ZTVOffscreenAccessor a(&image);
    if (!a.LockAll(0) || !a.PixelAddress(x, y) || !a.AlphaAddress()) return 0;
    // Copied before Unlock, because the address belongs to the locked pixels.
    const uint8_t v = *a.AlphaAddress();
    a.Unlock();
    return v;
}

class MaterialThumbnailTest : public materialtest::MaterialUtilityTest {
protected:
    // A saved material whose thumbnail was set from a picture of the given size.
    std::shared_ptr<ZTMaterial> WithThumbnail(const DBFile& file, int32_t w, int32_t h) {
        // The material is saved before the picture is set and not again afterwards, so
        // SetThumbnailImage must write to the file itself. The returned object comes from a new
        // open and so shows what was stored.
        auto m = CreateMaterial(file.path, 0, 0);
        m->Save();
        m->SetThumbnailImage(Opaque(w, h));
        return OpenMaterial(file.path, 2);
    }
};

TEST_F(MaterialThumbnailTest, TheStoredPictureIsAPngFittedIntoThreeHundred) {
    const DBFile file = FileInRoot("thumb.mat");
    auto m = WithThumbnail(file, 1200, 600);
    ASSERT_TRUE(m);
    // The last column checks that the material's link names the thumbnail row. Both tables are
    // read without a join condition, so the single output row also proves that each holds exactly
    // one.
    EXPECT_EQ(Sqlite3(file.host, "SELECT ThumbnailWidth, ThumbnailHeight, ThumbnailExtention, "
                                 "Material.MaterialThumbnail = MaterialThumbnail.MainId "
                                 "FROM MaterialThumbnail, Material;"),
              "300|150|png|1\n");
    // Decodes the blob with a separate library, so the check does not rest on the program's own
    // reader. 1200 x 600 shrinks by four to 300 x 150.
    const std::string script =
        "import io, sqlite3, sys\nfrom PIL import Image\n"
        "for line in sys.stdin:\n"
        "    blob = sqlite3.connect(line.strip()).execute('SELECT ThumbnailImage FROM MaterialThumbnail').fetchone()[0]\n"
        "    im = Image.open(io.BytesIO(blob))\n"
        "    print(im.format, im.size[0], im.size[1], im.mode)\n";
    const auto answers = testkit::RunPython(script, {file.host});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], "PNG 300 150 RGBA");
}

// A stored picture is decoded only when it is a PNG, as the program writes it, that fits the 300 x 300 box
// its header announces: a PNG of 16384 x 16384 (a few kilobytes of zeros, which would decode to a gigabyte)
// or a picture of another format gives no thumbnail.
TEST_F(MaterialThumbnailTest, AStoredPictureOutsideTheBoxOrOfAnotherFormatGivesNoThumbnail) {
    // Builds the blobs by hand and swaps them in for the stored one. The PNG rows are one bit per
    // pixel and all zero, so even the huge one packs small; 300 x 301 is one row too tall. The
    // case "bmp as png" keeps the png extension on BMP bytes, so the extension alone cannot
    // decide.
    const char* const script = R"PY(
import sqlite3, struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
def png(w, h):
    row = b'\0' + b'\0' * ((w + 7) // 8)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 1, 0, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(row * h, 9)) + chunk(b'IEND', b''))
def bmp(w, h):
    pixels = b'\0' * (w * 3 * h)
    return (b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54) +
            struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) + pixels)
path, kind = sys.stdin.readline().rstrip('\n'), sys.stdin.readline().rstrip('\n')
blob, ext = {'huge': (png(16384, 16384), 'png'), 'tall': (png(300, 301), 'png'), 'bmp': (bmp(16, 16), 'bmp'),
             'bmp as png': (bmp(16, 16), 'png'), 'small': (png(64, 64), 'png')}[kind]
db = sqlite3.connect(path)
db.execute('UPDATE MaterialThumbnail SET ThumbnailImage = ?, ThumbnailExtention = ?', (blob, ext))
db.commit()
print('ok')
)PY";
    const struct {
        const char* kind;
        bool shown;
    } cases[] = {{"small", true}, {"huge", false}, {"tall", false}, {"bmp", false}, {"bmp as png", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new file for each case, so no earlier blob or open material can affect the result.
        const DBFile file = FileInRoot("stored-" + std::to_string(n++) + ".mat");
        ASSERT_TRUE(WithThumbnail(file, 64, 64));
        // The blob is replaced between writing and reopening; the ok line confirms that the update
        // was committed before the library reads it.
        ASSERT_EQ(testkit::RunPython(script, {file.host, c.kind}), std::vector<std::string>{"ok"});
        auto m = OpenMaterial(file.path, 2);
        ASSERT_TRUE(m);
        const auto picture = m->GetThumbnailImage(64, 64);
        // A refused picture may still produce an image of the size asked, but a blank one, hence
        // the look at covered pixels. The accepted PNG is black but opaque, so it counts as
        // covered.
        EXPECT_EQ(picture && Covered(picture->GetImage()).right != 0, c.shown) << "drawn only from a picture taken";
        // A size of 0 x 0 asks for the stored picture without scaling, and there is no blank
        // substitute for that.
        EXPECT_EQ(bool(m->GetThumbnailImage(0, 0)), c.shown) << "the stored picture itself";
    }
}

TEST_F(MaterialThumbnailTest, SetImageKeepsSmallAndExactPictures) {
    auto m = CreateMaterial(FileInRoot("a.mat").path, 0, 0);
    auto thumbnail = CreateMaterialThumbnail(m, 0);
    auto exact = Opaque(300, 300);
    thumbnail->SetImage(exact);
    // Compares pointers: a picture that just fits is kept as the same object, not copied or scaled
    // again.
    EXPECT_EQ(thumbnail->GetMaster(), exact);
    auto small = Opaque(200, 100);
    thumbnail->SetImage(small);
    // Smaller pictures are not enlarged to the box.
    EXPECT_EQ(thumbnail->GetMaster()->GetWidth(), 200);
    struct Case {
        int32_t w, h, ew, eh;
    };
    // 301 x 100 scales to a height of 99.67, expected as 100 and not cut to 99. For 1000 x 1 the
    // height would be 0.3, but a side must not shrink to nothing, so it is 1.
    for (const Case& c : {Case{301, 100, 300, 100}, Case{1000, 1, 300, 1}, Case{600, 1200, 150, 300}}) {
        auto shrunk = ShrinkImageToBox(300, 300, Opaque(c.w, c.h), false);
        EXPECT_EQ(shrunk->GetWidth(), c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(shrunk->GetHeight(), c.eh) << c.w << "x" << c.h;
    }
}

TEST_F(MaterialThumbnailTest, FitGeometryFollowsTheModel) {
    struct Case {
        int32_t W, H, w, h, m;
    };
    // Columns are box width and height, picture width and height, and the tiling flag. The rows
    // cover pictures smaller than the box, larger than it, and larger on one side. For a box of
    // 100 x 100 and a picture of 40 x 30, the fit enlarges to 100 x 75 and centres it: top is 50 -
    // 37 = 13, bottom 88.
    const std::vector<Case> cases = {{100, 100, 40, 30, 0}, {100, 100, 30, 40, 0},  {64, 64, 300, 150, 0},
                                     {64, 48, 300, 300, 0}, {64, 64, 100, 20, 0},   {64, 64, 20, 100, 0},
                                     {100, 100, 300, 300, 3}, {80, 60, 45, 45, 0},  {64, 64, 65, 30, 0},
                                     {33, 71, 500, 17, 0}};
    std::vector<std::string> lines;
    std::vector<std::string> got;
    for (const Case& c : cases) {
        std::ostringstream line;
        line << c.W << ' ' << c.H << ' ' << c.w << ' ' << c.h << ' ' << c.m;
        lines.push_back(line.str());
        // The result has the size of the whole box whatever the picture's shape; where the picture
        // landed can be read from its covered pixels alone.
        auto fitted = FitImageForThumbnail(c.W, c.H, uint8_t(c.m), Opaque(c.w, c.h));
        EXPECT_EQ(fitted->GetWidth(), c.W);
        EXPECT_EQ(fitted->GetHeight(), c.H);
        // A tiled picture repeats into the margins: the model expects the whole box.
        const SRect r = Covered(fitted);
        std::ostringstream out;
        out << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom;
        got.push_back(out.str());
    }
    // Sizes are cut to whole numbers and centred by integer halves, so the code must truncate in
    // the same places. For 500 x 17 in 33 x 71 the height is int(33 * 17 / 500) = 1, drawn from
    // row 35 to 36.
    const std::string model =
        "import sys\n"
        "for line in sys.stdin:\n"
        "    W, H, w, h, m = map(int, line.split())\n"
        "    if m:\n"
        "        print(0, 0, W, H); continue\n"
        "    if w <= W and h <= H:\n"
        "        pw, ph = (W, int(W * h / w)) if w > h else (int(H * w / h), H)\n"
        "    elif w > W and h > H:\n"
        "        pw, ph = (W, int(W * h / w)) if W / H < w / h else (int(w * H / h), H)\n"
        "    elif w > W:\n"
        "        pw, ph = W, int(W * h / w)\n"
        "    else:\n"
        "        pw, ph = int(w * H / h), H\n"
        "    cx, cy = (W) // 2, (H) // 2\n"
        "    l, t = cx - pw // 2, cy - ph // 2\n"
        "    print(l, t, l + pw, t + ph)\n";
    EXPECT_EQ(testkit::RunPython(model, lines), got);
}

TEST_F(MaterialThumbnailTest, CachedCopiesAreSharedCountedAndDropped) {
    const DBFile file = FileInRoot("cache.mat");
    auto m = WithThumbnail(file, 600, 600);
    ASSERT_TRUE(m);
    auto first = m->GetThumbnailImage(64, 64);
    auto second = m->GetThumbnailImage(64, 64);
    ASSERT_TRUE(first && second);
    // The two handles are separate, but they must show the same image, held in one cache entry
    // that counts both.
    EXPECT_EQ(first->GetImage(), second->GetImage());
    auto thumbnail = m->GetThumbnail();
    ASSERT_EQ(thumbnail->GetCache().size(), 1u);
    EXPECT_EQ(thumbnail->GetCache()[0]->useCount, 2);
    EXPECT_FALSE(thumbnail->GetMaster());  // loaded for the copy only
    // Larger than the cached 64 copy, so this one still needs the stored picture; it has to be
    // made before the row is deleted.
    auto large = m->GetThumbnailImage(128, 128);
    // Scaled from the 128 copy: the file is not needed any more.
    Sqlite3(file.host, "DELETE FROM MaterialThumbnail;");
    auto smaller = m->GetThumbnailImage(100, 100);
    ASSERT_TRUE(smaller);
    // Coverage up to 100 proves a real picture; once the row is gone, a failed load would have
    // given a blank.
    EXPECT_EQ(Covered(smaller->GetImage()).right, 100);
    // Each reset gives back one use. An entry leaves the cache with its last handle, so the cache
    // is empty after the fourth.
    first.reset();
    second.reset();
    large.reset();
    smaller.reset();
    EXPECT_TRUE(thumbnail->GetCache().empty());
    EXPECT_EQ(thumbnail->GetUseCount(), 0);
    // The row is gone: a blank picture of the size asked, none for the master.
    auto blank = m->GetThumbnailImage(64, 64);
    ASSERT_TRUE(blank);
    EXPECT_EQ(Covered(blank->GetImage()).right, 0);
    EXPECT_FALSE(m->GetThumbnailImage(0, 0));
}

TEST_F(MaterialThumbnailTest, FindCachedImagePicksTheTightestLargerCopy) {
    auto m = CreateMaterial(FileInRoot("b.mat").path, 0, 0);
    auto thumbnail = CreateMaterialThumbnail(m, 0);
    // MakeCacheEntry neither enters the entry in the cache nor counts a use, so the test places
    // both itself.
    auto wide = thumbnail->MakeCacheEntry(100, 50, 0, nullptr);
    auto tall = thumbnail->MakeCacheEntry(80, 90, 0, nullptr);
    EXPECT_EQ(wide->image->GetWidth(), 100);
    EXPECT_EQ(tall->useCount, 0);
    // GetCache hands out a const reference; the cast lets the test fill the cache without handles
    // and their counting.
    const_cast<std::vector<std::shared_ptr<ZTMaterialThumbnail::SThumbnailCash>>&>(thumbnail->GetCache()).push_back(wide);
    const_cast<std::vector<std::shared_ptr<ZTMaterialThumbnail::SThumbnailCash>>&>(thumbnail->GetCache()).push_back(tall);
    // The 100 x 50 entry is too low for 60 x 60, so only the 80 x 90 one can serve. With false the
    // size must match exactly, and nothing is found for 60 x 60.
    EXPECT_EQ(thumbnail->FindCachedImage(60, 60, true), tall);
    EXPECT_EQ(thumbnail->FindCachedImage(60, 60, false), nullptr);
    EXPECT_EQ(thumbnail->FindCachedImage(100, 50, false), wide);
}

TEST_F(MaterialThumbnailTest, ATonedRequestLeavesTheStoredPictureUntoned) {
    const DBFile file = FileInRoot("tone.mat");
    auto m = WithThumbnail(file, 300, 300);
    ASSERT_TRUE(m);
    // Taken before tone is switched on, as the reference for the bytes in the file.
    const std::string before = Sqlite3(file.host, "SELECT hex(ThumbnailImage) FROM MaterialThumbnail;");
    SetDefaultToneParameters(m);
    SetUseTone(m, 1);
    auto plain = m->GetThumbnail();
    auto toned = m->GetThumbnailImage(0, 0);
    ASSERT_TRUE(toned);
    // Tone changes pixels in place, so the request must work on a copy and not on the shared
    // master.
    EXPECT_NE(toned->GetImage(), plain->GetMaster());
    // The centre pixel of the master still has full alpha after the toned request.
    EXPECT_EQ(FirstPlane(*plain->GetMaster(), 150, 150), 255);
    // Marks the material so that Save has a change to write; the stored picture must come out byte
    // for byte the same.
    m->MarkChanged();
    m->Save();
    EXPECT_EQ(Sqlite3(file.host, "SELECT hex(ThumbnailImage) FROM MaterialThumbnail;"), before);
}

TEST_F(MaterialThumbnailTest, DensityTypeTwoMasksTypeOneByTheSource) {
    auto source = ZTVOffscreen::Create();
    source->InitColor(64, 64, 1);
    for (int32_t band = 0; band < 4; ++band) {
        // Four bands, 16 pixels wide, with alpha 0, 85, 170 and 255. The multiplication repeats
        // the byte across the 32-bit value, so 85 (0x55) becomes 0x55555555.
        const uint32_t alpha = uint32_t(band * 85) * 0x01010101u;
        ZTVOffscreen::FillRect(source.get(), SRect{band * 16, 0, band * 16 + 16, 64},
                               SVColorValue{0x80000000u, 0x80000000u, 0x80000000u}, &alpha);
    }
    auto m = CreateMaterial(FileInRoot("c.mat").path, 0, 0);
    SetDefaultToneParameters(m);
    SetUseTone(m, 1);
    ZTToneRenderer renderer;
    SetupToneRenderer(renderer, m);
    // ApplyToneToImage alters the image it is given; the clones leave the source intact for the
    // comparison.
    auto one = ZTVOffscreen::Clone(source);
    auto two = ZTVOffscreen::Clone(source);
    ApplyToneToImage(one, renderer, 1);
    ApplyToneToImage(two, renderer, 2);
    int32_t toned = 0;
    // Steps of 3 sample 22 x 22 points and reach all four bands.
    for (int32_t y = 0; y < 64; y += 3)
        for (int32_t x = 0; x < 64; x += 3) {
            // Integer division cuts the fraction: a toned value of 200 over the band of 85 gives
            // 200 * 85 / 255 = 66.
            const uint32_t expected = uint32_t(FirstPlane(*one, x, y)) * FirstPlane(*source, x, y) / 255;
            EXPECT_EQ(FirstPlane(*two, x, y), expected) << x << "," << y;
            toned += FirstPlane(*one, x, y) != 0;
        }
    EXPECT_GT(toned, 0);  // the comparison is not over an empty picture
}

TEST_F(MaterialThumbnailTest, ReleasingOnAnotherThreadTakesTheMaterialLock) {
    const DBFile file = FileInRoot("thread.mat");
    auto m = WithThumbnail(file, 300, 300);
    auto handle = m->GetThumbnailImage(32, 32);
    ASSERT_TRUE(handle);
    // The handle is moved into the thread, so its release happens there and not here; mutable is
    // needed to reset a captured value. The join makes sure the release is over before the count
    // is read, and it would hang if the release waited for a lock that this thread held.
    std::thread([h = std::move(handle)]() mutable { h.reset(); }).join();
    EXPECT_EQ(m->GetThumbnail()->GetUseCount(), 0);
}

} // namespace
