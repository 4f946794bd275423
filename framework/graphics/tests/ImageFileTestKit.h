#pragma once
// Images made from a pixel function and read back as RGBA planes, for the image file tests.
#include <array>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/ImagePlanes.h"
#include "testkit/ImageTools.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

namespace imagetest {

struct RGBA {
    uint8_t r, g, b, a;
};

using PixelFunction = std::function<RGBA(int32_t x, int32_t y)>;

// Order 1, 17 or 33 at 8 bits; gray takes the red value.
inline std::shared_ptr<Zantor::ZTVOffscreen> MakeImage(int32_t order, int32_t width, int32_t height,
                                                       const PixelFunction& f) {
    auto image = Zantor::ZTVOffscreen::Create();
    image->InitKind(width, height, 1, order);
    Zantor::ZTVOffscreenAccessor a(image.get());
    a.LockAll(1);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (!a.PixelAddress(x, y)) continue;
            const RGBA p = f(x, y);
            *a.AlphaAddress() = p.a;
            uint8_t* c = a.ColorAddress();
            if (order == 17) c[0] = p.r;
            if (order == 33) {
                c[0] = p.b;
                c[1] = p.g;
                c[2] = p.r;
            }
        }
    a.Unlock();
    return image;
}

// Two bands and two block columns of a 300 x 270 image; opaque, half-transparent and transparent parts.
inline RGBA BandsPattern(int32_t x, int32_t y) {
    const auto r = uint8_t((x * 7 + y) & 0xFF), g = uint8_t((y * 5) & 0xFF), b = uint8_t((x ^ y) & 0xFF);
    uint8_t a = 255;
    if (x > 200 && y > 180) a = 0;
    else if (x < 40 && y > 250) a = 128;
    return {r, g, b, a};
}

// Height x width x 4 (red, green, blue, alpha) of an 8-bit image; gray repeats its value, alpha-only
// images are black; pixels of blocks without data read as the image's initial colour (or 0).
inline testkit::Plane ToPlane(const std::shared_ptr<Zantor::ZTVOffscreen>& image) {
    testkit::Plane p = testkit::MakePlane(image->GetHeight(), image->GetWidth(), 4);
    Zantor::ZTVOffscreenAccessor a(image.get());
    a.LockAll(0);
    const int32_t kind = image->GetChannelOrder() & 0x70;
    for (int32_t y = 0; y < image->GetHeight(); ++y)
        for (int32_t x = 0; x < image->GetWidth(); ++x) {
            uint8_t* o = p.At(y, x);
            if (!a.PixelAddress(x, y)) continue;
            const uint8_t* c = a.ColorAddress();
            o[3] = *a.AlphaAddress();
            if (kind == 0x10) o[0] = o[1] = o[2] = c[0];
            if (kind == 0x20) {
                o[0] = c[2];
                o[1] = c[1];
                o[2] = c[0];
            }
        }
    return p;
}

// The first differing pixel as text, empty when the planes are equal within tolerance (alpha compared
// only when withAlpha).
inline std::string Difference(const testkit::Plane& got, const testkit::Plane& want, bool withAlpha = true,
                              int tolerance = 0) {
    if (got.width != want.width || got.height != want.height)
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + " instead of " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    for (int32_t y = 0; y < got.height; ++y)
        for (int32_t x = 0; x < got.width; ++x)
            for (int k = 0; k < (withAlpha ? 4 : 3); ++k) {
                const int d = int(got.At(y, x)[k]) - int(want.At(y, x)[k]);
                if (d > tolerance || d < -tolerance)
                    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " + std::to_string(k) +
                           ": " + std::to_string(got.At(y, x)[k]) + " instead of " + std::to_string(want.At(y, x)[k]);
            }
    return "";
}

// Colours of transparent pixels zeroed: a reader may drop fully transparent blocks.
inline testkit::Plane ClearTransparent(testkit::Plane p) {
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            if (p.At(y, x)[3] == 0) std::memset(p.At(y, x), 0, 4);
    return p;
}

inline testkit::Plane PlaneOf(int32_t width, int32_t height, const PixelFunction& f) {
    testkit::Plane p = testkit::MakePlane(height, width, 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const RGBA v = f(x, y);
            uint8_t* o = p.At(y, x);
            o[0] = v.r;
            o[1] = v.g;
            o[2] = v.b;
            o[3] = v.a;
        }
    return p;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A host path in the test's data root and its framework form.
inline std::string HostPath(const std::string& name) { return testkit::CurrentPrefix() + "/" + name; }
inline Zantor::ZTString FrameworkPath(const std::string& host) {
    return Zantor::ZTString(std::u16string_view(w32c::ToWindowsPath(host)));
}

// An import stream over bytes held in memory.
inline std::unique_ptr<Zantor::ZTImportStream> MemoryStream(const std::vector<uint8_t>& bytes) {
    auto data = std::make_shared<Zantor::ZTDataStream>();
    {
        Zantor::ZTExportStream out(data);
        if (!bytes.empty()) out.WriteBytes(bytes.data(), int32_t(bytes.size()));
    }
    return std::make_unique<Zantor::ZTImportStream>(data);
}

// An image written through the stream entry point (with the codec's own parameter when none is given).
inline std::vector<uint8_t> WriteToStream(const char* ext, const std::shared_ptr<Zantor::ZTVOffscreen>& image,
                                          int32_t order, int32_t depth = 1, double resolution = 0.0,
                                          std::shared_ptr<Zantor::ZTImageFileParameter> parameter = nullptr,
                                          const std::shared_ptr<Zantor::ZTProgress>& progress = nullptr,
                                          bool* result = nullptr, int32_t bits = 0) {
    using namespace Zantor;
    if (!parameter)
        parameter.reset(std::unique_ptr<ZTImageFile>(ZTImageFile::CreateForFile(ZTString(ext)))->CreateParameter());
    auto data = std::make_shared<ZTDataStream>();
    int32_t written = -1;
    bool ok;
    {
        ZTExportStream out(data);
        ok = WriteImageStreamWithParameter(out, 0, ZTString(ext), image, order, depth, bits ? bits : depth * 8,
                                           resolution, true, false, parameter, &written, progress);
    }
    if (result) {
        *result = ok;
    } else {
        EXPECT_TRUE(ok) << ext;
    }
    if (ok) {
        EXPECT_EQ(written, int32_t(data->GetSize()));
    }
    return std::vector<uint8_t>(data->GetBytes(), data->GetBytes() + data->GetSize());
}

inline std::shared_ptr<Zantor::ZTVOffscreen> ReadFromStream(const std::vector<uint8_t>& bytes, const char* ext,
                                                            bool convert = false, double* resolution = nullptr) {
    auto in = MemoryStream(bytes);
    return Zantor::ReadImageData(*in, 0, int32_t(bytes.size()), Zantor::ZTString(ext), convert, 33, convert, 1, false,
                                 resolution);
}

struct RGBA16 {
    uint16_t r, g, b, a;
};

// Order 17 or 33 at 16 bits; gray takes the red value.
inline std::shared_ptr<Zantor::ZTVOffscreen> MakeImage16(int32_t order, int32_t width, int32_t height,
                                                         const std::function<RGBA16(int32_t, int32_t)>& f) {
    auto image = Zantor::ZTVOffscreen::Create();
    image->InitKind(width, height, 2, order);
    Zantor::ZTVOffscreenAccessor a(image.get());
    a.LockAll(1);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (!a.PixelAddress(x, y)) continue;
            const RGBA16 p = f(x, y);
            std::memcpy(a.AlphaAddress(), &p.a, 2);
            uint8_t* c = a.ColorAddress();
            const uint16_t units[3] = {order == 17 ? p.r : p.b, p.g, p.r};
            std::memcpy(c, units, order == 17 ? 2 : 6);
        }
    a.Unlock();
    return image;
}

// Red, green, blue, alpha of a 16-bit image's pixel; gray repeats its value; zero outside any data.
inline RGBA16 Pixel16(Zantor::ZTVOffscreen& image, int32_t x, int32_t y) {
    Zantor::ZTVOffscreenAccessor a(&image);
    a.LockAll(0);
    if (!a.PixelAddress(x, y)) return {0, 0, 0, 0};
    uint16_t al, c[3] = {0, 0, 0};
    std::memcpy(&al, a.AlphaAddress(), 2);
    const bool gray = (image.GetChannelOrder() & 0x70) == 0x10;
    std::memcpy(c, a.ColorAddress(), gray ? 2 : 6);
    return gray ? RGBA16{c[0], c[0], c[0], al} : RGBA16{c[2], c[1], c[0], al};
}

// Cancels at the first poll once told to.
class CancellingProgress : public Zantor::ZTProgress {
public:
    CancellingProgress() : ZTProgress(0, true) {}
    bool cancel = false;

protected:
    bool PollCancel() override { return cancel; }
};

inline std::shared_ptr<CancellingProgress> CancelledProgress() {
    auto p = std::make_shared<CancellingProgress>();
    p->cancel = true;
    Zantor::ProgressUpdate(p);
    return p;
}

// The pictures the tools convert, written by Pillow into the data root: "source.png" (RGBA, 300 x 270,
// a transparent corner), "rgb.png" without alpha, "palette.png" of 64 colours.
inline const char* const kToolSources = R"(
import sys
from PIL import Image
w, h = 300, 270
a = np.zeros((h, w, 4), dtype=np.uint8)
ys, xs = np.mgrid[0:h, 0:w]
a[:, :, 0] = (xs * 7 + ys) & 0xFF
a[:, :, 1] = (ys * 5) & 0xFF
a[:, :, 2] = (xs ^ ys) & 0xFF
a[:, :, 3] = 255
a[(xs > 200) & (ys > 180), 3] = 0
Image.fromarray(a, 'RGBA').save(PREFIX + '/source.png')
Image.fromarray(a[:, :, :3], 'RGB').save(PREFIX + '/rgb.png')
p = Image.fromarray(a[:, :, :3], 'RGB').quantize(64)
p.save(PREFIX + '/palette.png')
print('ok')
)";


// Runs a tool's command line in the data root, which makes the file "name" there, and reads that file
// through ReadImageFile as Pillow and ImageMagick read it (colours of transparent pixels not compared).
inline void ExpectToolFileReadLikeTheTools(const std::string& command, const std::string& name, int tolerance = 0) {
    const std::string out = HostPath(name);
    std::remove(out.c_str());
    ASSERT_TRUE(testkit::RunToolCommand("cd '" + testkit::CurrentPrefix() + "' && " + command));
    auto image = Zantor::ReadImageFile(FrameworkPath(out), true, 33, true, 1, false, nullptr);
    ASSERT_TRUE(image);
    const testkit::Plane got = ClearTransparent(ToPlane(image));
    for (testkit::ImageTool tool : {testkit::ImageTool::kPillow, testkit::ImageTool::kImageMagick}) {
        SCOPED_TRACE(testkit::ImageToolName(tool));
        EXPECT_EQ(Difference(got, ClearTransparent(testkit::DecodeImageWithTool(out, tool)), true, tolerance), "");
    }
}

// A memory stream that fails every write once it holds limit bytes.
class FailingStream : public Zantor::ZTDataStream {
public:
    explicit FailingStream(int64_t limit) : m_limit(limit) {}
    void Write(const void* bytes, int32_t count) override {
        if (GetPosition() + count > m_limit) throw Zantor::ZTException(1, "", 0, "");
        ZTDataStream::Write(bytes, count);
    }

private:
    int64_t m_limit;
};

// Height x width x 4 inks (cyan, magenta, yellow, black) of an 8-bit CMYK image; alpha is not kept.
inline testkit::Plane ToInkPlane(const std::shared_ptr<Zantor::ZTVOffscreen>& image) {
    testkit::Plane p = testkit::MakePlane(image->GetHeight(), image->GetWidth(), 4);
    Zantor::ZTVOffscreenAccessor a(image.get());
    a.LockAll(0);
    for (int32_t y = 0; y < image->GetHeight(); ++y)
        for (int32_t x = 0; x < image->GetWidth(); ++x)
            if (a.PixelAddress(x, y)) std::memcpy(p.At(y, x), a.ColorAddress(), 4);
    return p;
}

// Order 65 at 8 bits from a function giving the inks and alpha (as red, green, blue, alpha: c, m, y; k is
// the fourth value of ink).
inline std::shared_ptr<Zantor::ZTVOffscreen> MakeInkImage(int32_t width, int32_t height,
                                                          const std::function<std::array<uint8_t, 5>(int32_t, int32_t)>& f) {
    auto image = Zantor::ZTVOffscreen::Create();
    image->InitKind(width, height, 1, 65);
    Zantor::ZTVOffscreenAccessor a(image.get());
    a.LockAll(1);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (!a.PixelAddress(x, y)) continue;
            const std::array<uint8_t, 5> v = f(x, y);
            std::memcpy(a.ColorAddress(), v.data(), 4);
            *a.AlphaAddress() = v[4];
        }
    a.Unlock();
    return image;
}

// Reads bytes through a codec's own read core (a path codec from a file of the data root), CMYK allowed, the extracted profile kept when asked.
inline std::shared_ptr<Zantor::ZTVOffscreen> DecodeWithCodec(Zantor::ZTImageFile& codec, const std::vector<uint8_t>& bytes,
                                                             double* resolution = nullptr, Zantor::ZTString* profile = nullptr) {
    using namespace Zantor;
    std::unique_ptr<ZTImageFileParameter> parameter(codec.CreateParameter());
    auto in = MemoryStream(bytes);
    parameter->SetImportStream(in.get(), 0, int32_t(bytes.size()));
    if (parameter->RequiresFilePath()) {
        const std::string host = HostPath("decoded-with-codec");
        WriteBytes(host, bytes);
        parameter->SetPath(FrameworkPath(host));
    }
    auto image = DecodeImage(codec, *parameter, false, 0, false, 0, false, true, profile != nullptr, resolution);
    if (profile && !parameter->GetProfilePath(*profile)) *profile = ZTString();
    return image;
}

} // namespace imagetest
