/*
 * Decodes the first image of a GIF with giflib into an RGB offscreen image. ReadHeader and Read
 * each open their own decoder at the stream's current position, so the header pass puts the
 * position back afterwards. The size and channel order it reports are what Read then requires of
 * the image. Later frames are ignored, and writing is refused.
 */
#include "framework/graphics/ZTGif.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTImageFileRows.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Copies what the stream still holds of the request; a stream failure reads as the end of the data, so
// that no exception crosses giflib.
int ReadData(GifFileType* gif, GifByteType* out, int count) {
    auto* stream = static_cast<ZTImportStream*>(gif->UserData);
    if (!stream || count <= 0) return 0;
    try {
        const int64_t left = stream->GetStreamSize() - stream->GetPosition();
        // With 30 bytes left, a request for 100 yields 30; a position past the end yields 0
        // instead of a negative count.
        const auto n = int32_t(std::clamp<int64_t>(left, 0, count));
        if (n > 0) stream->ReadBytes(out, n);
        return n;
    } catch (...) {
        return 0;
    }
}

// Owns the giflib handle and closes it on every way out, so it must not be copied.
struct SDecoder {
    GifFileType* gif = nullptr;
    ~SDecoder() {
        if (gif) {
            int error = 0;
            DGifCloseFile(gif, &error);
        }
    }
};

// Opens the decoder and reads up to the first image's descriptor; false when there is none.
bool OpenToFirstImage(SDecoder& d, ZTImportStream* stream) {
    int error = 0;
    d.gif = DGifOpen(stream, &ReadData, &error);
    if (!d.gif) return false;
    // Skips extension records until an image descriptor turns up; any other record, such as the
    // terminator, ends the search.
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(d.gif, &type) == GIF_ERROR) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(d.gif) != GIF_ERROR;
        if (type != EXTENSION_RECORD_TYPE) return false;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(d.gif, &code, &block) == GIF_ERROR) return false;
        // An extension is a chain of blocks ended by a null one, and it has to be read through
        // before the next record can be found.
        while (block)
            if (DGifGetExtensionNext(d.gif, &block) == GIF_ERROR) return false;
    }
}

} // namespace

ZTGifParameter::~ZTGifParameter() = default;

bool IsGifExtension(const ZTString& extension) { return ZTString::IsEqual(extension, ZTString("gif"), kStringFoldCase); }

ZTImageFileParameter* ZTGif::CreateParameter() const { return new ZTGifParameter; }

int32_t ZTGif::ProgressSteps(const ZTImageFileParameter* parameter) const {
    return parameter ? 2 * std::abs(parameter->GetHeight()) : 0;
}

bool ZTGif::ReadHeader(ZTImageFileParameter& parameter) {
    ZTImportStream* stream = parameter.GetImportStream();
    if (!dynamic_cast<ZTGifParameter*>(&parameter) || !stream) return false;
    const int64_t position = stream->GetPosition();
    // Seeks back on failure as well as success. It is declared before the decoder, so the decoder
    // is closed first and the seek comes last.
    struct SRestore {
        ZTImportStream* stream;
        int64_t position;
        ~SRestore() { stream->Seek(position); }
    } restore{stream, position};
    SDecoder d;
    if (!OpenToFirstImage(d, stream) || !IsImageSizeAllowed(d.gif->SWidth, d.gif->SHeight)) return false;
    // The size is that of the logical screen, which the first frame need not fill.
    parameter.SetWidth(d.gif->SWidth);
    parameter.SetHeight(d.gif->SHeight);
    parameter.SetChannelOrder(33);
    parameter.SetBytesPerChannel(1);
    parameter.SetOneBit(false);
    parameter.SetResolution(72.0);
    parameter.SetProfilePath(ZTString());
    return true;
}

bool ZTGif::Read(ZTImageFileParameter& parameter) {
    ZTImportStream* stream = parameter.GetImportStream();
    ZTVOffscreen* image = parameter.GetImage();
    if (!dynamic_cast<ZTGifParameter*>(&parameter) || !stream || !image) return false;
    SDecoder d;
    if (!OpenToFirstImage(d, stream)) return false;
    const GifImageDesc& desc = d.gif->Image;
    // A frame's own colour map takes precedence over the one for the whole screen; with neither,
    // the indices have no colours and the read fails.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : d.gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) return false;
    if (!IsImageSizeAllowed(desc.Width, desc.Height)) return false;
    // The image must match the screen size with one byte per channel; the order 33 set by
    // ReadHeader is 0x21 and passes the mask test.
    if (image->GetWidth() != d.gif->SWidth || image->GetHeight() != d.gif->SHeight || image->GetChannelDepth() != 1 ||
        (image->GetChannelOrder() & 0x70) != 0x20)
        return false;
    const int32_t screenWidth = image->GetWidth(), screenHeight = image->GetHeight();
    const int32_t width = desc.Width, height = desc.Height;
    // The part of the frame on the screen.
    const int32_t left = std::clamp(desc.Left, 0, screenWidth), right = std::clamp(desc.Left + width, 0, screenWidth);
    // giflib delivers full frame rows, so line holds the whole width, while rgb needs only the
    // visible part.
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    std::vector<uint8_t> rgb(size_t(std::max(right - left, 0)) * 3);
    ZTVOffscreenAccessor accessor(image);
    if (!accessor.LockAll(1)) return false;
    // Interlaced frames arrive in four passes.
    static constexpr int32_t kOffsets[] = {0, 4, 2, 1}, kJumps[] = {8, 8, 4, 2};
    const int32_t passes = desc.Interlace ? 4 : 1;
    for (int32_t pass = 0; pass < passes; ++pass) {
        // For a height of 10 the interlaced passes deliver rows 0 and 8, then 4, then 2 and 6,
        // then 1, 3, 5, 7 and 9.
        const int32_t first = desc.Interlace ? kOffsets[pass] : 0, jump = desc.Interlace ? kJumps[pass] : 1;
        for (int32_t r = first; r < height; r += jump) {
            // Rows are decoded in sequence, so even one that lies off the screen has to be read
            // before it is skipped.
            if (DGifGetLine(d.gif, line.data(), width) == GIF_ERROR) return false;
            // A false result stops the read; rows stored so far stay in the image.
            if (!parameter.StepProgress()) return false;
            const int32_t y = desc.Top + r;
            // Pixels outside the frame are not written and keep what the image held before.
            if (y < 0 || y >= screenHeight || right <= left) continue;
            for (int32_t x = left; x < right; ++x) {
                const int index = line[size_t(x - desc.Left)];
                uint8_t* p = rgb.data() + size_t(x - left) * 3;
                // A pixel may carry an index beyond a short colour map; it becomes black instead
                // of reading past the map's end.
                if (index < map->ColorCount) {
                    p[0] = map->Colors[index].Red;
                    p[1] = map->Colors[index].Green;
                    p[2] = map->Colors[index].Blue;
                } else {
                    p[0] = p[1] = p[2] = 0;
                }
            }
            const int32_t blockWidth = accessor.GetBlockWidth();
            for (int32_t x0 = left; x0 < right;) {
                // Cuts the row at block borders, because an address holds only within its block.
                // With blocks 256 wide, columns 200 to 599 are stored as 200..255, 256..511 and
                // 512..599.
                const int32_t blockEnd = std::min(right, (x0 / blockWidth + 1) * blockWidth);
                // This call selects the pixel that the address getters below refer to, so it must
                // come first. A block without an address is passed over.
                if (accessor.PixelAddress(x0, y)) {
                    SRowSegment s;
                    s.x = x0;
                    s.count = blockEnd - x0;
                    s.alpha = accessor.AlphaAddress();
                    s.colour = accessor.ColorAddress();
                    s.alphaStep = accessor.GetAlphaPixelBytes();
                    s.colourStep = accessor.GetImagePixelBytes();
                    StoreUnits<uint8_t>(s, rgb.data() + size_t(x0 - left) * 3, 3, 3, false);
                }
                x0 = blockEnd;
            }
        }
    }
    accessor.Unlock();
    return true;
}

bool ZTGif::Write(ZTImageFileParameter&) { return false; }

} // namespace Zantor
