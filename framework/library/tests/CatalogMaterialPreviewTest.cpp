// Previews of catalog materials, new thumbnails and the tone description.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <linux/fs.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/raster/ToneScreeningName.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;
using namespace materialpackage;

namespace {

SRect Covered(const std::shared_ptr<ZTVOffscreen>& image) {
    SRect out{0, 0, 0, 0};
    image->ScanAlphaBounds(out, image->GetBounds(), 0, true);
    return out;
}

// Makes a file unchangeable (root only): it can then be neither removed nor replaced.
bool MakeImmutable(const std::string& path, bool on) {
    if (geteuid() != 0) return false;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

// Makes a folder refuse new entries, also for root; false where the system offers no way.
bool MakeFolderRefuseWrites(const std::string& dir, bool on) {
    if (geteuid() != 0) return chmod(dir.c_str(), on ? 0555 : 0755) == 0;
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

class CatalogMaterialPreviewTest : public MaterialPackageTest {
protected:
    // A package whose catalog names thumbnail\t.png, a w x h picture, with the tone settings edited.
    std::shared_ptr<ZTCatalogMaterial> WithThumbnail(const std::string& name, int32_t w, int32_t h,
                                                     const std::function<void(SCatalogInfo&)>& tone = {}) {
        const std::string dir = material + "/Plain/" + name;
        MakePackage(dir, name);
        AddThumbnailRef(dir, ".\\thumbnail\\t.png");
        WritePictures({dir + "/thumbnail/t.png " + std::to_string(w) + " " + std::to_string(h)});
        if (tone) EditFacts(dir, tone);
        return MakeCatalogMaterial(Win(dir), ZTString(), 1);
    }

    std::string Encoded(const std::shared_ptr<ZTVOffscreen>& image) {
        static int n = 0;
        const std::string path = root + "/enc" + std::to_string(n++) + ".png";
        EXPECT_TRUE(WriteImageFile(Win(path), image, 33, 1, 72.0, false));
        return Read(path);
    }
};

TEST_F(CatalogMaterialPreviewTest, BuiltOncePerSizeAndRebuiltForAnotherHeight) {
    auto m = WithThumbnail("cache", 120, 80);
    ASSERT_TRUE(m);
    auto first = m->GetPreview(64, 64);
    ASSERT_TRUE(first && first->image);
    EXPECT_EQ(m->GetPreview(64, 64), first);
    auto other = m->GetPreview(64, 48);
    ASSERT_TRUE(other);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->image->GetHeight(), 48);
    // Without a thumbnail there is no preview; an unreadable file gives none and is tried again.
    MakePackage(material + "/Plain/bare", "bare");
    auto bare = MakeCatalogMaterial(Win(material + "/Plain/bare"), ZTString(), 1);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->GetPreview(64, 64), nullptr);
    auto broken = WithThumbnail("broken", 10, 10);
    Write(material + "/Plain/broken/thumbnail/t.png", "not a picture");
    EXPECT_EQ(broken->GetPreview(32, 32), nullptr);
    WritePictures({material + "/Plain/broken/thumbnail/t.png 10 10"});
    EXPECT_TRUE(broken->GetPreview(32, 32));
}

TEST_F(CatalogMaterialPreviewTest, UntonedPreviewsFollowTheScaleAndTilingModel) {
    struct Case {
        int32_t w, h, W, H, isTiling, direction, how, changeThumbnail;
    };
    const std::vector<Case> cases = {
        {40, 30, 100, 100, 0, 0, 0, 0}, {30, 40, 100, 100, 0, 0, 0, 0}, {300, 150, 64, 64, 0, 0, 0, 0},
        {300, 300, 64, 48, 0, 0, 0, 0}, {100, 20, 64, 64, 0, 0, 0, 0},  {33, 71, 50, 20, 0, 0, 0, 0},
        {60, 60, 100, 100, 1, 0, 0, 0}, {60, 60, 100, 100, 1, 1, 1, 0}, {60, 60, 100, 100, 1, 2, 2, 0},
        {60, 60, 100, 100, 1, 3, 0, 0}, {60, 60, 100, 100, 1, 0, 0, 1}, {50, 25, 0, 0, 0, 0, 0, 0},
    };
    std::vector<std::string> lines, got;
    int n = 0;
    for (const Case& c : cases) {
        auto m = WithThumbnail("geo" + std::to_string(n++), c.w, c.h, [&](SCatalogInfo& info) {
            info.isTiling = c.isTiling;
            info.directionTiling = c.direction;
            info.howTiling = c.how;
            info.isChangeThumbnail = c.changeThumbnail;
        });
        ASSERT_TRUE(m);
        auto preview = m->GetPreview(c.W, c.H);
        ASSERT_TRUE(preview && preview->image);
        const SRect r = Covered(preview->image);
        std::ostringstream line, out;
        line << c.w << ' ' << c.h << ' ' << c.W << ' ' << c.H << ' ' << c.isTiling << ' ' << c.direction << ' '
             << c.changeThumbnail;
        out << preview->image->GetWidth() << 'x' << preview->image->GetHeight() << ' ' << r.left << ' ' << r.top << ' '
            << r.right << ' ' << r.bottom;
        lines.push_back(line.str());
        got.push_back(out.str());
    }
    // The model: the picture fitted into the box and centred. Tiling in both directions fills the box; in
    // one direction (direction 1 across, 2 down) the picture, shrunk to 0.8, repeats along that axis, and
    // the smoothing filter reads one line of the wrapped tile before it on the other. A changed
    // thumbnail, or no tiling, is never tiled; no size keeps the picture's.
    const char* model = R"PY(
import sys
from PIL import Image
for line in sys.stdin:
    w, h, W, H, tiling, direction, change = map(int, line.split())
    if W <= 0 or H <= 0:
        W, H = w, h
    mode = 0 if change or not tiling else {0: 3, 1: 2, 2: 1}.get(direction, 0)
    if w <= W and h <= H:
        pw, ph = (W, int(W * h / w)) if w > h else (int(H * w / h), H)
    elif w > W and h > H:
        pw, ph = (W, int(W * h / w)) if W / H < w / h else (int(w * H / h), H)
    elif w > W:
        pw, ph = W, int(W * h / w)
    else:
        pw, ph = int(w * H / h), H
    if mode:
        pw, ph = int(pw * 0.8), int(ph * 0.8)
    l, t = W // 2 - pw // 2, H // 2 - ph // 2
    if mode == 3:
        box = (0, 0, W, H)
    elif mode == 2:
        box = (0, t - 1, W, t + ph)
    elif mode == 1:
        box = (l - 1, 0, l + pw, H)
    else:
        # Pillow's own placement of the same picture gives the covered box.
        canvas = Image.new('L', (W, H))
        canvas.paste(Image.new('L', (pw, ph), 255), (l, t))
        box = canvas.getbbox()
    print('%dx%d %d %d %d %d' % ((W, H) + tuple(box)))
    sys.stdout.flush()
)PY";
    EXPECT_EQ(testkit::RunPython(model, lines), got);
}

TEST_F(CatalogMaterialPreviewTest, ChangedThumbnailsAndLayerColoursWithoutToneStayUntoned) {
    auto plain = WithThumbnail("plain", 48, 48);
    auto changed = WithThumbnail("changed", 48, 48, [](SCatalogInfo& info) {
        info.tone = 1;
        info.isChangeThumbnail = 1;
        info.isTiling = 1;
    });
    auto colourOnly = WithThumbnail("colour", 48, 48, [](SCatalogInfo& info) {
        info.useLayerColor = 1;
        info.mainColorRed = -1;
    });
    auto toned = WithThumbnail("toned", 48, 48, [](SCatalogInfo& info) { info.tone = 1; });
    ASSERT_TRUE(plain && changed && colourOnly && toned);
    const std::string reference = Encoded(plain->GetPreview(32, 32)->image);
    EXPECT_EQ(Encoded(changed->GetPreview(32, 32)->image), reference);
    EXPECT_EQ(Encoded(colourOnly->GetPreview(32, 32)->image), reference);
    EXPECT_NE(Encoded(toned->GetPreview(32, 32)->image), reference) << "a tone is drawn";
}

TEST_F(CatalogMaterialPreviewTest, ANewThumbnailIsStoredAtThreeHundredWithoutScratchFiles) {
    const std::string dir = material + "/Plain/fresh";
    MakePackage(dir, "fresh");
    auto m = MakeCatalogMaterial(Win(dir), ZTString(), 1);
    ASSERT_TRUE(m);
    WritePictures({root + "/pic.png 120 60"});
    auto picture = ReadImageFileWithDefaults(Win(root + "/pic.png"));
    ASSERT_TRUE(picture);
    m->SetThumbnail(picture);
    ZTString path;
    m->GetThumbnailPath(path);
    EXPECT_EQ(U8(path), U8(Win(dir + "/thumbnail/thumbnail.png")));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir + "/thumbnail")) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"thumbnail.png"}) << "no scratch file stays";
    const auto size = testkit::RunPython(
        "import sys\nfrom PIL import Image\nfor l in sys.stdin:\n    print('%dx%d' % Image.open(l.strip()).size)\n",
        {dir + "/thumbnail/thumbnail.png"});
    EXPECT_EQ(size, std::vector<std::string>{"300x300"});
    ASSERT_TRUE(m->GetPreview(20, 20));

    const std::string before = Read(dir + "/thumbnail/thumbnail.png");
    auto cached = m->GetPreview(20, 20);
    // A target that cannot be replaced after the new picture was written keeps its bytes, and the
    // scratch file goes.
    if (MakeImmutable(dir + "/thumbnail/thumbnail.png", true)) {
        WritePictures({root + "/pic3.png 64 64"});
        m->SetThumbnail(ReadImageFileWithDefaults(Win(root + "/pic3.png")));
        MakeImmutable(dir + "/thumbnail/thumbnail.png", false);
        EXPECT_EQ(Read(dir + "/thumbnail/thumbnail.png"), before);
        EXPECT_EQ(m->GetPreview(20, 20), cached);
        names.clear();
        for (const auto& e : fs::directory_iterator(dir + "/thumbnail")) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"thumbnail.png"});
    }
    // A folder that refuses the write keeps the old thumbnail byte for byte, and the cached preview.
    if (!MakeFolderRefuseWrites(dir + "/thumbnail", true)) GTEST_SKIP() << "no way to make a folder refuse writes";
    WritePictures({root + "/pic2.png 30 90"});
    m->SetThumbnail(ReadImageFileWithDefaults(Win(root + "/pic2.png")));
    MakeFolderRefuseWrites(dir + "/thumbnail", false);
    EXPECT_EQ(Read(dir + "/thumbnail/thumbnail.png"), before);
    EXPECT_EQ(m->GetPreview(20, 20), cached);
    names.clear();
    for (const auto& e : fs::directory_iterator(dir + "/thumbnail")) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"thumbnail.png"});
}

// A damaged thumbnail is not read again while its file stays as it was: a good picture put back with the
// damaged file's size and time is not seen; a file that changed, a new thumbnail or a reload is.
TEST_F(CatalogMaterialPreviewTest, ADamagedThumbnailIsReadAgainOnlyOnceItChanged) {
    auto m = WithThumbnail("damaged", 120, 120);
    ASSERT_TRUE(m);
    const std::string file = material + "/Plain/damaged/thumbnail/t.png";
    const std::string good = Read(file);
    std::string damaged = good;
    // Past the signature and the header chunk: the picture's data no longer matches its checksum.
    for (size_t i = 40; i < damaged.size() - 12; ++i) damaged[i] = char(damaged[i] ^ 0x5A);
    Write(file, damaged);
    const auto damagedTime = std::filesystem::last_write_time(file);
    EXPECT_EQ(m->GetPreview(32, 32), nullptr);
    Write(file, good);
    std::filesystem::last_write_time(file, damagedTime);
    EXPECT_EQ(m->GetPreview(32, 32), nullptr) << "the same file as far as its size and time tell: not read again";
    EXPECT_EQ(m->GetPreview(64, 64), nullptr) << "nor for another size";
    std::filesystem::last_write_time(file, damagedTime + std::chrono::seconds(2));
    EXPECT_TRUE(m->GetPreview(32, 32)) << "a changed file is read";
    struct Again {
        const char* what;
        std::function<void()> clear;
    };
    const Again cases[] = {
        {"a reload", [&] { m->Reload(); }},
        {"a new thumbnail", [&] {
             WritePictures({root + "/new.png 50 50"});
             m->SetThumbnail(ReadImageFileWithDefaults(Win(root + "/new.png")));
         }},
    };
    for (const Again& c : cases) {
        const std::string before = Read(file);
        std::string broken = before;
        for (size_t i = 40; i < broken.size() - 12; ++i) broken[i] = char(broken[i] ^ 0x5A);
        m->Reload();
        Write(file, broken);
        EXPECT_EQ(m->GetPreview(16, 16), nullptr) << c.what;
        const auto brokenTime = std::filesystem::last_write_time(file);
        Write(file, before);
        std::filesystem::last_write_time(file, brokenTime);
        c.clear();
        EXPECT_TRUE(m->GetPreview(16, 16)) << c.what << " reads the thumbnail again";
    }
}

TEST_F(CatalogMaterialPreviewTest, AReplacedThumbnailKeepsItsNameAndDropsThePreview) {
    auto m = WithThumbnail("again", 40, 40);
    ASSERT_TRUE(m);
    auto first = m->GetPreview(16, 16);
    ASSERT_TRUE(first);
    WritePictures({root + "/big.png 400 200"});
    m->SetThumbnail(ReadImageFileWithDefaults(Win(root + "/big.png")));
    ZTString path;
    m->GetThumbnailPath(path);
    EXPECT_EQ(U8(path), U8(Win(material + "/Plain/again/thumbnail/t.png")));
    auto second = m->GetPreview(16, 16);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    const auto size = testkit::RunPython(
        "import sys\nfrom PIL import Image\nfor l in sys.stdin:\n    print('%dx%d' % Image.open(l.strip()).size)\n",
        {material + "/Plain/again/thumbnail/t.png"});
    EXPECT_EQ(size, std::vector<std::string>{"300x300"});
}

TEST_F(CatalogMaterialPreviewTest, ToneDescriptionsComeFromTheFrameworkPackage) {
    nettest::InstallFrameworkStrings({{0x1B0062, "%.1f lines %d"},
                                      {0x1B0063, "%.1f lines"},
                                      {0x1B0064, "density %d noise %d by %d"},
                                      {0x1B0065, "noise %d by %d"},
                                      {0x590007, "Noise"},
                                      {0x590001, "Circle"}});
    struct Case {
        int32_t tone, concentrationType, toneKind;
        const char* text;
    } cases[] = {
        {1, 2, 7, "density 40 noise 10 by 3 Noise"},
        {1, 2, 1, "60.5 lines 40 Circle"},
        {1, 0, 7, "noise 10 by 3"},
        {1, 1, 1, "60.5 lines"},
        {0, 2, 7, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        auto m = WithThumbnail("desc" + std::to_string(n++), 4, 4, [&](SCatalogInfo& info) {
            info.tone = c.tone;
            info.concentrationType = c.concentrationType;
            info.toneKind = c.toneKind;
            info.toneLines = 60.5;
            info.concentration = 40.9;
            info.noizeSize = 10.2;
            info.noizeCoefficient = 3.7;
        });
        ASSERT_TRUE(m);
        ZTString text("stale");
        GetToneDescription(text, m.get());
        EXPECT_EQ(U8(text), c.text) << c.concentrationType << " " << c.toneKind;
    }
    ZTString none("stale");
    GetToneDescription(none, nullptr);
    EXPECT_EQ(U8(none), "");
    // Composite mode names share the screening names; other modes leave the text alone.
    ZTString name("kept");
    GetCompositeModeName(name, 0);
    EXPECT_EQ(U8(name), "kept");
    GetCompositeModeName(name, 25);
    EXPECT_EQ(U8(name), "kept");
    GetCompositeModeName(name, 7);
    EXPECT_EQ(U8(name), "Noise");
    nettest::UninstallFrameworkStrings();
}

} // namespace
