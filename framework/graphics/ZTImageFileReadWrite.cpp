// The entry points through which image files enter and leave the system, and the cores under them.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTImageFileRows.h"
#include "framework/graphics/color/ZTColorManagedPixels.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Does nothing for an empty path, a path where nothing exists or a folder, so callers may pass a
// path they have not checked. Errors of the file calls pass through; the two quiet wrappers below
// absorb them.
void DeleteIfFile(const ZTString& path) {
    if (path.GetLength() > 0 && PathExists(path) && !IsFolder(path)) DeleteFile(path);
}

// Runs in catch handlers just before a rethrow, so a failing delete must not replace the error
// already on its way out. When the delete fails, the file simply stays behind.
void DeleteQuietly(const ZTString& path) noexcept {
    try {
        DeleteIfFile(path);
    } catch (...) {
    }
}

// A codec may have written an embedded profile to a file and left its path in the parameter. The
// path stays set after the deletion, and a second call finds no file there and does nothing.
void DeleteProfileQuietly(const ZTImageFileParameter& parameter) noexcept {
    try {
        ZTString profile;
        if (parameter.GetProfilePath(profile)) DeleteIfFile(profile);
    } catch (...) {
    }
}

// An empty spool file of this call alone in the temporary folder, created exclusively so that calls
// running at once never share one.
ZTString MakeSpoolFile() {
    // The caller owns the file and has to delete it on success, on failure and when an exception
    // passes.
    ZTString folder, path;
    GetSpecialFolderPath(folder, kSpecialFolderTemporary);
    CreateUniqueWorkFile(path, folder, ZTString("Image"), ZTString());
    return path;
}

// Copies count bytes between streams in pieces.
template <class Read, class Write>
void CopyBytes(int64_t count, Read&& read, Write&& write) {
    // The buffer is at most 1 MiB: a count of 2.5 MiB goes through as pieces of 1, 1 and 0.5 MiB.
    // Zero copies nothing. A negative count would become a huge size here, so callers must rule it
    // out first.
    std::vector<uint8_t> piece(size_t(std::min<int64_t>(count, 1 << 20)));
    while (count > 0) {
        const auto n = int32_t(std::min<int64_t>(count, int64_t(piece.size())));
        read(piece.data(), n);
        write(piece.data(), n);
        count -= n;
    }
}

using ZTImageFilePtr = std::unique_ptr<ZTImageFile>;
using ZTParameterPtr = std::unique_ptr<ZTImageFileParameter>;

} // namespace

// Turns the alpha plane into an opaque image of one or three equal channels, inverted: full alpha
// becomes black, alpha 0 white. EncodeImage uses it for images that hold alpha alone when the file
// order has no alpha.
std::shared_ptr<ZTVOffscreen> AlphaToGray(const std::shared_ptr<ZTVOffscreen>& image, int32_t order,
                                          int32_t bytesPerChannel) {
    if (!image) return nullptr;
    const int32_t width = image->GetWidth(), height = image->GetHeight();
    std::shared_ptr<ZTVOffscreen> out = ZTVOffscreen::Create();
    out->InitKind(width, height, bytesPerChannel, order);
    ZTVOffscreenAccessor source(image.get()), target(out.get());
    if (!source.LockAll(0) || !target.LockAll(1)) return out;
    const int32_t sourceDepth = source.GetLayout().ChannelBytes;
    // One channel for a gray order such as 17, three for an order such as 33.
    const int32_t colours = (order & 0x70) == 0x10 ? 1 : 3;
    const int32_t blockWidth = source.GetBlockWidth();
    for (int32_t index = 0; index < image->GetBlockCount(); ++index) {
        // Blocks without data stay without: transparent.
        if (!image->IsBlockAllocated(index)) continue;
        const SRect r = image->BlockRect(index);
        // The last blocks of a row or column can reach past the image, so the walk is cut at its
        // edges.
        const int32_t right = std::min(r.right, width), bottom = std::min(r.bottom, height);
        for (int32_t y = r.top; y < bottom; ++y) {
            // PixelAddress places each accessor's cursor and the plane addresses fetched below
            // belong to that place, so it has to come first. It is called once a row; inside the
            // block the pointers advance by the pixel steps.
            if (!source.PixelAddress(r.left, y) || !target.PixelAddress(r.left, y)) continue;
            const uint8_t* a = source.AlphaAddress();
            uint8_t* ta = target.AlphaAddress();
            uint8_t* c = target.ColorAddress();
            const int32_t as = source.GetAlphaPixelBytes(), tas = target.GetAlphaPixelBytes();
            const int32_t cs = target.GetImagePixelBytes();
            for (int32_t x = r.left; x < right; ++x, a += as, ta += tas, c += cs) {
                uint32_t v;
                if (sourceDepth == 1) {
                    // Multiplying by 257 spreads 0..255 over 0..65535 exactly. Alpha 128 gives 255
                    // - 128 = 127 in one byte, or 65535 - 32896 = 32639 in two.
                    v = bytesPerChannel == 1 ? 255u - *a : 65535u - *a * 257u;
                } else {
                    uint16_t s;
                    std::memcpy(&s, a, 2);
                    // Dividing by 257 is the way back: 16-bit alpha 32896 leaves 32639, which
                    // becomes 127, the same value the 8-bit path gives.
                    v = bytesPerChannel == 1 ? (65535u - s) / 257u : 65535u - s;
                }
                for (int32_t k = 0; k < colours; ++k) {
                    if (bytesPerChannel == 1) {
                        c[k] = uint8_t(v);
                    } else {
                        const auto w = uint16_t(v);
                        std::memcpy(c + 2 * k, &w, 2);
                    }
                }
                // The coverage now sits in the colour, so the pixel itself is made opaque; tas
                // bytes cover either depth.
                std::memset(ta, 0xFF, size_t(tas));
            }
        }
        (void)blockWidth;
    }
    return out;
}

// Lets the codec report the header, allocates an image to match, has the codec fill it, and
// converts order or depth only where asked and needed. A refused header, size, depth or CMYK file
// and a failed read all give null, while exceptions from the codec pass to the caller.
std::shared_ptr<ZTVOffscreen> DecodeImage(ZTImageFile& codec, ZTImageFileParameter& parameter, bool convertOrder,
                                          int32_t order, bool convertDepth, int32_t bytesPerChannel,
                                          bool maskConversion, bool allowCMYK, bool keepProfile,
                                          double* resolution, int32_t maxWidth, int32_t maxHeight) {
    if (!codec.ReadHeader(parameter)) return nullptr;
    const int32_t width = parameter.GetWidth();
    // A codec may report a negative height; only its magnitude counts here, so -480 is read as 480
    // rows.
    const int32_t height = parameter.GetHeight() < 0 ? -parameter.GetHeight() : parameter.GetHeight();
    // A limit of 0 or less switches the check for that side off, and an image exactly as large as
    // the limit passes. The test comes before any pixels are allocated, and a larger image is
    // refused, not scaled down.
    if ((maxWidth > 0 && width > maxWidth) || (maxHeight > 0 && height > maxHeight)) {
        if (!keepProfile) DeleteProfileQuietly(parameter);
        return nullptr;
    }
    const int32_t depth = parameter.GetBytesPerChannel();
    // Rounds to tenths: 71.96 becomes 719.6, then 720.1, is cut to 720 and is reported as 72.0.
    if (resolution) *resolution = std::trunc(parameter.GetResolution() * 10 + 0.5) * 0.1;
    const int32_t fileOrder = parameter.GetChannelOrder();
    // Bit 0 stands for an alpha channel, and the image gets one whatever the file holds: file
    // order 32 is read into a 33 image, 16 into 17.
    const int32_t layout = fileOrder | 1;
    if ((layout & 0x40) && !allowCMYK) return nullptr;
    // A codec's report is checked like a header: it decides what is allocated.
    if (!IsImageSizeAllowed(width, height) || (depth != 1 && depth != 2)) return nullptr;
    std::shared_ptr<ZTVOffscreen> image = ZTVOffscreen::Create();
    if (parameter.IsOneBit()) {
        if (image->InitBinary(width, height, layout) != 0) return nullptr;
    } else {
        image->InitKind(width, height, depth, layout);
    }
    // The result of InitKind is not looked at, so comparing the size is what catches an image that
    // was not set up as asked.
    if (image->GetWidth() != width || image->GetHeight() != height) return nullptr;
    // The parameter only borrows this pointer; the shared pointer here keeps the image alive
    // during the read, and the borrowed one is cleared afterwards.
    parameter.SetImage(image.get());
    // A total the caller has set is kept. Otherwise the codec works it out, which has to wait
    // until ReadHeader has stored the height.
    if (parameter.GetProgressTotal() <= 0) parameter.SetProgressTotal(codec.ProgressSteps(&parameter));
    const bool read = codec.Read(parameter);
    if (!keepProfile) DeleteProfileQuietly(parameter);
    parameter.SetImage(nullptr);
    if (!read) return nullptr;
    // Tests the file's own order and not the image's, because the image carries the alpha bit even
    // for files without alpha.
    if (fileOrder & 1) ZTVOffscreen::DiscardUniformBlocks(image.get());
    // Compared with the image as read, so a file of order 32 asked for as 33 with one byte a
    // channel is returned directly, without a second image.
    const bool changeOrder = convertOrder && order != image->GetChannelOrder();
    const bool changeDepth = convertDepth && bytesPerChannel != image->GetChannelDepth();
    if (!changeOrder && !changeDepth) return image;
    std::shared_ptr<ZTVOffscreen> converted = ZTVOffscreen::Create();
    // Whichever of the two properties is not being changed is taken over from the image that was
    // read.
    converted->InitKind(width, height, changeDepth ? bytesPerChannel : image->GetChannelDepth(),
                        changeOrder ? order : image->GetChannelOrder());
    ZTVOffscreen::CopyRect(converted.get(), 0, 0, width, height, image.get(), 0, 0, maskConversion ? 1 : 0);
    return converted;
}

// Settles on an order and depth the codec can write, converts the image to them in steps, fills
// the parameter and runs the codec's Write. Each conversion goes into a new image, and kind
// follows the order of the current one where later steps depend on it.
bool EncodeImage(ZTImageFile& codec, ZTImageFileParameter& parameter, const std::shared_ptr<ZTVOffscreen>& image,
                 int32_t order, int32_t bytesPerChannel, int32_t bitsPerChannel, double resolution,
                 bool maskConversion, bool embedProfile) {
    if (!image) return false;
    // Falls back from what was asked: alpha alone becomes gray (1 to 16), and other orders drop
    // alpha if that helps (33 to 32). CMYK the codec still cannot write becomes 33, or 32 when 33
    // is not possible either.
    if (!codec.CanWriteChannelOrder(order)) {
        if (order & 1) {
            if (order == 1)
                order = 16;
            else if (codec.CanWriteChannelOrder(order & ~1))
                order &= ~1;
        }
        if ((order & 0x40) && !codec.CanWriteChannelOrder(order)) order = codec.CanWriteChannelOrder(33) ? 33 : 32;
    }
    if (!codec.CanWriteDepth(bytesPerChannel)) bytesPerChannel = 1;
    if (bitsPerChannel == 1 && !codec.Supports1Bit()) bitsPerChannel = 8;
    std::shared_ptr<ZTVOffscreen> source = image;
    int32_t kind = source->GetChannelOrder();
    // May be null. It is needed only for the conversions between CMYK and RGB and for embedding a
    // profile.
    const std::shared_ptr<ZTColorManagement> cm = parameter.GetColorManagement();
    // An image of alpha alone has no colour to copy, so its alpha is drawn as gray first. For a
    // CMYK order it becomes a 33 image here and takes the RGB to CMYK step further down.
    if (kind == 1 && !(order & 1)) {
        source = AlphaToGray(source, (order & 0x10) ? 17 : 33, bytesPerChannel);
        kind = source->GetChannelOrder();
    }
    const int32_t width = source->GetWidth(), height = source->GetHeight();
    if ((kind & 0x40) && !(order & 0x40)) {
        // Inks copied as colour or gray would come out blank: only a CMYK to RGB conversion writes them.
        if (!cm || cm->GetFirstColorSpace() != 6 || cm->GetSecondColorSpace() != 2) return false;
        std::shared_ptr<ZTVOffscreen> rgb = ZTVOffscreen::Create();
        // Keeps the source's depth; a different file depth or a gray order is dealt with by the
        // comparison below, which now sees kind 33.
        rgb->InitKind(width, height, source->GetChannelDepth(), 33);
        if (!ConvertImageColorManaged(rgb.get(), source.get(), cm)) return false;
        source = rgb;
        kind = 33;
    }
    // An image that has alpha beyond the file order counts as matching, so a 33 image for order 32
    // is handed over without a copy and the codec deals with the alpha.
    if (!((kind == order || kind == (order | 1)) && source->GetChannelDepth() == bytesPerChannel)) {
        if ((kind & 0x20) && (order & 0x40)) {
            // RGB bytes under a CMYK header would be a wrong file: without the conversion nothing is written.
            if (!cm || !cm->IsRGBCMYKPair()) return false;
            std::shared_ptr<ZTVOffscreen> cmyk = ZTVOffscreen::Create();
            // Takes the file's depth directly, so no further copy follows the colour conversion.
            cmyk->InitKind(width, height, bytesPerChannel, order | 1);
            if (!ConvertImageColorManaged(cmyk.get(), source.get(), cm)) return false;
            source = cmyk;
        } else {
            std::shared_ptr<ZTVOffscreen> copy = ZTVOffscreen::Create();
            copy->InitKind(width, height, bytesPerChannel, order | 1);
            ZTVOffscreen::CopyRect(copy.get(), 0, 0, width, height, source.get(), 0, 0, maskConversion ? 1 : 0);
            source = copy;
        }
    }
    parameter.SetImage(source.get());
    parameter.SetWidth(width);
    parameter.SetHeight(height);
    // This is the order for the file, which may lack the alpha bit of the image being passed; a
    // codec has to look at both.
    parameter.SetChannelOrder(order);
    parameter.SetBytesPerChannel(bytesPerChannel);
    parameter.SetResolution(resolution);
    // Only ever switches the flag on: one the caller has already set in the parameter is left
    // alone.
    if (bitsPerChannel == 1) parameter.SetOneBit(true);
    if (embedProfile && cm) {
        ZTString second;
        cm->GetSecondProfile(second);
        if (second.GetLength() > 0 && PathExists(second)) {
            // A profile may be embedded only if it describes the pixels being written: space 2
            // goes with RGB and 6 with CMYK, and gray matches neither. With an RGB to CMYK pair
            // and an image that stayed RGB, the second profile does not fit and the first is
            // taken.
            auto fits = [&](int32_t space) {
                return (space == 2 && (source->GetChannelOrder() & 0x20)) ||
                       (space == 6 && (source->GetChannelOrder() & 0x40));
            };
            if (fits(cm->GetSecondColorSpace())) {
                parameter.SetProfilePath(second);
            } else {
                ZTString first;
                cm->GetFirstProfile(first);
                if (fits(cm->GetFirstColorSpace())) parameter.SetProfilePath(first);
            }
        }
    }
    if (parameter.GetProgressTotal() <= 0) parameter.SetProgressTotal(codec.ProgressSteps(&parameter));
    const bool written = codec.Write(parameter);
    // A converted image dies with this function while the parameter belongs to the caller, so the
    // pointer must not stay behind.
    parameter.SetImage(nullptr);
    return written;
}

// ---- Reading ----

namespace {

// The extension alone picks the codec. A missing or empty file, an extension without a codec and
// whatever DecodeImage refuses give null.
std::shared_ptr<ZTVOffscreen> ReadImageFileInBox(const ZTString& path, bool convertOrder, int32_t order,
                                                 bool convertDepth, int32_t bytesPerChannel, bool maskConversion,
                                                 double* resolution, int32_t maxWidth, int32_t maxHeight) {
    if (!PathExists(path)) return nullptr;
    ZTString extension;
    GetExtension(extension, path);
    ZTImageFilePtr codec(ZTImageFile::CreateForFile(extension));
    if (!codec) return nullptr;
    ZTParameterPtr parameter(codec->CreateParameter());
    try {
        // Declared outside the branch that fills it because the parameter keeps a raw pointer to
        // the stream, which must live until DecodeImage returns.
        std::unique_ptr<ZTImportStream> stream;
        if (parameter->RequiresFilePath()) {
            parameter->SetPath(path);
        } else {
            auto file = std::make_shared<ZTFileStream>(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadShared, 0);
            const int64_t size = file->GetSize();
            if (size == 0) return nullptr;
            stream = std::make_unique<ZTImportStream>(file);
            parameter->SetImportStream(stream.get(), 0, int32_t(uint32_t(size)));
        }
        return DecodeImage(*codec, *parameter, convertOrder, order, convertDepth, bytesPerChannel, maskConversion,
                           false, false, resolution, maxWidth, maxHeight);
    } catch (...) {
        // An exception out of the codec skips the profile deletion in DecodeImage, so it is made
        // up for here.
        DeleteProfileQuietly(*parameter);
        throw;
    }
}

} // namespace

std::shared_ptr<ZTVOffscreen> ReadImageFile(const ZTString& path, bool convertOrder, int32_t order, bool convertDepth,
                                            int32_t bytesPerChannel, bool maskConversion, double* resolution) {
    // The two zeros switch the size limits off.
    return ReadImageFileInBox(path, convertOrder, order, convertDepth, bytesPerChannel, maskConversion, resolution, 0, 0);
}

// Asks for RGB with alpha at one byte a channel (order 33, depth 1), whatever the file holds, and
// drops the resolution.
std::shared_ptr<ZTVOffscreen> ReadImageFileWithDefaults(const ZTString& path) {
    double r = 0.0;
    return ReadImageFile(path, true, 33, true, 1, true, &r);
}

// Same format as ReadImageFileWithDefaults, but null when the header reports an image larger than
// the limits.
std::shared_ptr<ZTVOffscreen> ReadImageFileWithin(const ZTString& path, int32_t maxWidth, int32_t maxHeight) {
    double r = 0.0;
    return ReadImageFileInBox(path, true, 33, true, 1, true, &r, maxWidth, maxHeight);
}

std::shared_ptr<ZTVOffscreen> ReadImageDataWithDefaults(ZTImportStream& stream, int64_t startPosition,
                                                        int32_t byteCount, const ZTString& extension) {
    double r = 0.0;
    return ReadImageData(stream, startPosition, byteCount, extension, true, 33, true, 1, true, &r);
}

// Decodes byteCount bytes from startPosition with a codec the caller owns. A codec that works only
// on paths gets the bytes through a spool file, the others read the caller's stream directly.
std::shared_ptr<ZTVOffscreen> ReadImageDataWithCodec(ZTImageFile& codec, ZTImportStream& stream,
                                                     int64_t startPosition, int32_t byteCount, bool convertOrder,
                                                     int32_t order, bool convertDepth, int32_t bytesPerChannel,
                                                     bool maskConversion, double* resolution) {
    ZTParameterPtr parameter(codec.CreateParameter());
    ZTString spool;
    try {
        std::shared_ptr<ZTVOffscreen> result;
        if (parameter->RequiresFilePath()) {
            // CopyBytes cannot take a negative count. Returning before the spool file is made
            // leaves nothing to clean up.
            if (byteCount < 0) return nullptr;
            spool = MakeSpoolFile();
            {
                // The inner scope ends this stream, after the flush, before the codec opens the
                // same file by its path.
                ZTExportStream out(std::make_shared<ZTFileStream>(spool, ZTFileHandle::kOpenAlways,
                                                                  ZTFileHandle::kWrite, 0));
                // The image's bytes, wherever the stream stood before.
                stream.Seek(startPosition);
                CopyBytes(byteCount, [&](uint8_t* p, int32_t n) { stream.ReadBytes(p, n); },
                          [&](const uint8_t* p, int32_t n) { out.WriteBytes(p, n); });
                out.Flush();
            }
            parameter->SetPath(spool);
        } else {
            // The parameter takes a 32-bit start, so positions it cannot hold are refused rather
            // than cut.
            if (startPosition < 0 || startPosition > INT32_MAX) return nullptr;
            parameter->SetImportStream(&stream, int32_t(startPosition), byteCount);
        }
        result = DecodeImage(codec, *parameter, convertOrder, order, convertDepth, bytesPerChannel, maskConversion,
                             false, false, resolution);
        // Reached for a null result as well; only exceptions take the other deletion below.
        if (spool.GetLength() > 0) DeleteQuietly(spool);
        return result;
    } catch (...) {
        if (spool.GetLength() > 0) DeleteQuietly(spool);
        DeleteProfileQuietly(*parameter);
        throw;
    }
}

std::shared_ptr<ZTVOffscreen> ReadImageData(ZTImportStream& stream, int64_t startPosition, int32_t byteCount,
                                            const ZTString& extension, bool convertOrder, int32_t order,
                                            bool convertDepth, int32_t bytesPerChannel, bool maskConversion,
                                            double* resolution) {
    ZTImageFilePtr codec(ZTImageFile::CreateForFile(extension));
    if (!codec) return nullptr;
    return ReadImageDataWithCodec(*codec, stream, startPosition, byteCount, convertOrder, order, convertDepth,
                                  bytesPerChannel, maskConversion, resolution);
}

// ---- Writing ----

bool WriteImageFileWithCodec(ZTImageFile& codec, const ZTString& path, const std::shared_ptr<ZTVOffscreen>& image,
                             int32_t order, int32_t bytesPerChannel, double resolution, bool maskConversion) {
    ZTParameterPtr parameter(codec.CreateParameter());
    // The codec writes to the path this object hands out, and Commit is reached only after a
    // successful write. A failed, cancelled or throwing write therefore does not commit anything
    // over the target.
    ZTTemporaryFilePath target(path);
    bool written;
    {
        std::unique_ptr<ZTExportStream> stream;
        if (parameter->RequiresFilePath()) {
            parameter->SetPath(target.GetWritePath());
        } else {
            auto file = std::make_shared<ZTFileStream>(target.GetWritePath(), ZTFileHandle::kOpenAlways,
                                                       ZTFileHandle::kWrite, 0);
            // Opening does not empty a file that already exists; without this, a shorter image
            // would keep the tail of the old bytes.
            file->SetSize(0);
            stream = std::make_unique<ZTExportStream>(file);
            parameter->SetExportStream(stream.get(), 0);
        }
        // Eight bits for each byte of depth means one-bit output is never requested on this path,
        // and no profile is embedded.
        written = EncodeImage(codec, *parameter, image, order, bytesPerChannel, bytesPerChannel * 8, resolution,
                              maskConversion, false);
        if (stream) stream->Flush();
    }
    // The stream has been flushed and its scope has ended by now, so the file is complete before
    // it is committed.
    if (written) target.Commit();
    return written;
}

bool WriteImageFile(const ZTString& path, const std::shared_ptr<ZTVOffscreen>& image, int32_t order,
                    int32_t bytesPerChannel, double resolution, bool maskConversion) {
    ZTString extension;
    GetExtension(extension, path);
    ZTImageFilePtr codec(ZTImageFile::CreateForFile(extension));
    if (!codec) return false;
    return WriteImageFileWithCodec(*codec, path, image, order, bytesPerChannel, resolution, maskConversion);
}

// Encodes into the caller's stream at startPosition. The caller owns codec, parameter and stream;
// the parameter may carry codec settings, a progress total and a colour management that
// EncodeImage uses.
bool WriteImageStreamWithCodec(ZTImageFile& codec, ZTImageFileParameter& parameter, ZTExportStream& stream,
                               int32_t startPosition, const std::shared_ptr<ZTVOffscreen>& image, int32_t order,
                               int32_t bytesPerChannel, int32_t bitsPerChannel, double resolution,
                               bool maskConversion, bool embedProfile, int32_t* writtenSize) {
    ZTString spool;
    try {
        bool written;
        if (parameter.RequiresFilePath()) {
            spool = MakeSpoolFile();
            parameter.SetPath(spool);
            written = EncodeImage(codec, parameter, image, order, bytesPerChannel, bitsPerChannel, resolution,
                                  maskConversion, embedProfile);
            // Nothing reaches the caller's stream unless encoding succeeded, and writtenSize is
            // then the spool file's length. On failure in this branch neither is touched.
            if (written) {
                ZTImportStream in(std::make_shared<ZTFileStream>(spool, ZTFileHandle::kOpenExisting,
                                                                 ZTFileHandle::kRead, 0));
                const int64_t size = in.GetStreamSize();
                if (writtenSize) *writtenSize = int32_t(uint32_t(size));
                stream.Seek(startPosition);
                CopyBytes(size, [&](uint8_t* p, int32_t n) { in.ReadBytes(p, n); },
                          [&](const uint8_t* p, int32_t n) { stream.WriteBytes(p, n); });
            }
            DeleteQuietly(spool);
        } else {
            // Here the codec writes straight into the stream, so a failed write may leave part of
            // an image behind, and writtenSize is set whatever the outcome.
            parameter.SetExportStream(&stream, startPosition);
            written = EncodeImage(codec, parameter, image, order, bytesPerChannel, bitsPerChannel, resolution,
                                  maskConversion, embedProfile);
            if (writtenSize) *writtenSize = parameter.GetWrittenSize();
        }
        return written;
    } catch (...) {
        if (spool.GetLength() > 0) DeleteQuietly(spool);
        throw;
    }
}

// Uses a fresh parameter, so the codec's default settings apply, with no one-bit output and no
// embedded profile.
bool WriteImageStream(ZTExportStream& stream, int32_t startPosition, const ZTString& extension,
                      const std::shared_ptr<ZTVOffscreen>& image, int32_t order, int32_t bytesPerChannel,
                      double resolution, bool maskConversion, int32_t* writtenSize) {
    ZTImageFilePtr codec(ZTImageFile::CreateForFile(extension));
    if (!codec) return false;
    ZTParameterPtr parameter(codec->CreateParameter());
    return WriteImageStreamWithCodec(*codec, *parameter, stream, startPosition, image, order, bytesPerChannel,
                                     bytesPerChannel * 8, resolution, maskConversion, false, writtenSize);
}

bool WriteImageStreamWithParameter(ZTExportStream& stream, int32_t startPosition, const ZTString& extension,
                                   const std::shared_ptr<ZTVOffscreen>& image, int32_t order,
                                   int32_t bytesPerChannel, int32_t bitsPerChannel, double resolution,
                                   bool maskConversion, bool embedProfile,
                                   const std::shared_ptr<ZTImageFileParameter>& parameter, int32_t* writtenSize,
                                   const std::shared_ptr<ZTProgress>& progress) {
    ZTImageFilePtr codec(ZTImageFile::CreateForFile(extension));
    // The caller's parameter should be of the kind this extension's codec expects. Null is refused
    // here because the next line already uses it.
    if (!codec || !parameter) return false;
    parameter->SetProgress(progress);
    return WriteImageStreamWithCodec(*codec, *parameter, stream, startPosition, image, order, bytesPerChannel,
                                     bitsPerChannel, resolution, maskConversion, embedProfile, writtenSize);
}

} // namespace Zantor
