// The offscreen context's read-back into a tiled image beside a bare glReadPixels of the same frame, a
// texture made from an image beside glTexImage2D of the same bytes, and a large image drawn through the GL
// graphic context beside the tiled-image graphic context drawing it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "bench/BenchSwapMemory.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTGLOffscreen.h"
#include "framework/gl/ZTOpenGLGraphicContext.h"
#include "framework/gl/ZTOpenGLTexture.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace {

using namespace Zantor;

// A 512 x 512 frame-buffer offscreen context, current, with a frame drawn, for the whole program.
struct Offscreen {
    // The context the benchmarks expect to be current. GLContextDrawImage switches to one of its
    // own and has to come back to this one.
    ZTGLOffscreen* record = nullptr;
    Offscreen() {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        // Static, so it outlives this constructor. It is in place before any image is made,
        // because each benchmark calls Shared first. The sizes are 8 GiB and 2 GiB; the cast to
        // int64_t is needed because 1 << 33 does not fit a 32-bit int.
        static BenchSwapMemory swap("gl-draw-bench", int64_t(1) << 33, int64_t(1) << 31);
        record = ZTGLOffscreenCreate();
        ZTGLOffscreenInitialize(record, nullptr, SIZE{512, 512});
        ZTGLOffscreenBegin(record);
        ::glViewport(0, 0, 512, 512);
        ::glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
        ::glClear(GL_COLOR_BUFFER_BIT);
    }
};

Offscreen& Shared() {
    static Offscreen o;
    return o;
}

std::shared_ptr<ZTVOffscreen> Image(int width, int height) {
    auto image = ZTVOffscreen::Create();
    image->InitKind(width, height, 1, 33);
    return image;
}

void BareReadPixels(benchmark::State& state) {
    Offscreen& o = Shared();
    std::vector<uint8_t> pixels(512u * 512u * 4u);
    for (auto _ : state) {
        // The samples are resolved into the plain frame buffer first, as that is the one bound and
        // read next. Without this the read would miss whatever was drawn since the last resolve.
        o.record->multisampleBuffer.ResolveInto(o.record->frameBuffer);
        o.record->frameBuffer.Bind();
        ::glReadPixels(0, 0, 512, 512, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        o.record->frameBuffer.Unbind();
        benchmark::DoNotOptimize(pixels.data());
    }
}
void ReadIntoImage(benchmark::State& state) {
    Offscreen& o = Shared();
    // One image is reused for every pass, so creating it is not part of the time.
    auto image = Image(512, 512);
    for (auto _ : state) ZTGLOffscreenReadPixels(o.record, image, 1, 1);
}

std::vector<uint8_t> Bytes(int width, int height) {
    std::vector<uint8_t> bytes(size_t(width) * height * 4);
    // The conversion keeps the low byte, so the values climb by 7 and wrap: index 36 gives 252 and
    // index 37 gives 259 - 256 = 3.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
    return bytes;
}

void BareTexImage(benchmark::State& state) {
    Shared();
    const auto bytes = Bytes(2048, 2048);
    GLuint name = 0;
    ::glGenTextures(1, &name);
    // Each pass specifies the same texture name again, so one texture is replaced over and over.
    // glFinish makes the pass wait until GL has completed the upload.
    for (auto _ : state) {
        ::glBindTexture(GL_TEXTURE_2D, name);
        ::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2048, 2048, 0, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
        ::glBindTexture(GL_TEXTURE_2D, 0);
        ::glFinish();
    }
    ::glDeleteTextures(1, &name);
}
void UploadImage(benchmark::State& state) {
    Shared();
    auto image = Image(2048, 2048);
    const uint32_t alpha = 200;
    // Covers the same 2048 x 2048 as the bare upload, with one colour at alpha 200 of 255.
    ZTVOffscreen::FillRect(image.get(), SRect{0, 0, 2048, 2048}, SVColorValue{0x33, 0x66, 0x99}, &alpha);
    ZTOpenGLTexture texture;
    for (auto _ : state) texture.UploadImage(image, false);
}

constexpr int kDrawSide = 2048;

// Varied colours and opacities over every block, so that both contexts blend every pixel.
std::shared_ptr<ZTVOffscreen> DrawSource() {
    auto image = Image(kDrawSide, kDrawSide);
    ZTVOffscreenAccessor accessor(image.get());
    accessor.LockAll(1);
    // The fixed seed gives the same pixels on every call, so both contexts draw an identical
    // image.
    std::mt19937 rng(7);
    for (int y = 0; y < kDrawSide; ++y)
        for (int x = 0; x < kDrawSide; ++x) {
            // One 32-bit draw supplies all four channels, lowest byte first: 0x80402010 gives 16,
            // 32 and 64 for the colours and 128 for the opacity.
            const uint32_t r = rng();
            // Selects the pixel that the next SetPixel writes, so it has to come first for each x
            // and y.
            accessor.PixelAddress(x, y);
            accessor.SetPixel(r & 255, (r >> 8) & 255, (r >> 16) & 255, r >> 24);
        }
    return image;
}

// Both contexts draw the image whole at the same place with full opacity, mode 0.
void GLContextDrawImage(benchmark::State& state) {
    Offscreen& shared = Shared();
    // A separate target, since the shared one is 512 x 512 and the image is 2048 on a side.
    ZTGLOffscreen* target = ZTGLOffscreenCreate();
    ZTGLOffscreenInitialize(target, nullptr, SIZE{kDrawSide, kDrawSide});
    ZTGLOffscreenBegin(target);
    ::glViewport(0, 0, kDrawSide, kDrawSide);
    auto image = DrawSource();
    ZTOpenGLGraphicContext gc;
    gc.SetClipRect(SRect{0, 0, kDrawSide, kDrawSide});
    for (auto _ : state) {
        gc.DrawOffscreen(0, 0, *image, 0, 0, kDrawSide, kDrawSide, ZTChannel(uint8_t(255)), 0);
        ::glFinish();
    }
    ZTGLOffscreenEnd(target);
    ZTGLOffscreenRelease(target);
    ZTGLOffscreenFree(target);
    // The target made current above is gone by now, so the shared context is begun again. The
    // benchmarks that follow, and a repeated run of this one, count on it.
    ZTGLOffscreenBegin(shared.record);
}
void OffscreenContextDrawImage(benchmark::State& state) {
    Shared();
    auto image = DrawSource();
    auto target = ZTVOffscreen::Create();
    target->InitColor(kDrawSide, kDrawSide, 1);
    // Painted white once, before the loop. The target is not cleared between passes, so each one
    // draws over the result of the last, as in the GL benchmark.
    ZTVOffscreen::FillRect(target.get(), target->GetBounds(), ZTRGBColor(uint8_t(255), 255, 255),
                           static_cast<const ZTChannel*>(nullptr));
    ZTVOffscreenGraphicContext gc;
    gc.SetTarget(target);
    gc.SetClipRect(target->GetBounds());
    for (auto _ : state) gc.DrawOffscreen(0, 0, *image, 0, 0, kDrawSide, kDrawSide, ZTChannel(uint8_t(255)), 0);
}

BENCHMARK(BareReadPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadIntoImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BareTexImage)->Unit(benchmark::kMillisecond);
BENCHMARK(UploadImage)->Unit(benchmark::kMillisecond);
BENCHMARK(GLContextDrawImage)->Unit(benchmark::kMillisecond);
BENCHMARK(OffscreenContextDrawImage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // In the last pair the GL context is the yardstick and the tiled-image context is the one
    // being measured.
    return RunBenchmarksWithRatios(argc, argv, {{"ReadIntoImage", "BareReadPixels"}, {"UploadImage", "BareTexImage"},
                                               {"OffscreenContextDrawImage", "GLContextDrawImage"}});
}
