#pragma once
// The image file framework: the codec interface that every file format implements, the record of one
// read or write, the factory that picks a codec by extension, the row helpers codecs share, and the entry
// points through which image files enter and leave the system.
//
// Channel orders: bit 0 an alpha plane, 0x10 gray, 0x20 three colour values (blue, green, red in
// memory), 0x40 four (cyan, magenta, yellow, black); an image always has the alpha bit, orders without it
// describe files only.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTColorManagement;
class ZTExportStream;
class ZTImportStream;
class ZTProgress;
class ZTVOffscreen;

// The largest number of pixels any reader lays out, counted in the whole 256 x 256 blocks an image is
// stored in and checked in 64 bits on the header's sizes before anything is allocated. Setting
// "QUILVANE_MAX_IMAGE_PIXELS"; the default admits 16384 x 16384.
inline constexpr int64_t kDefaultMaxImagePixels = int64_t(16384) * 16384;
int64_t GetMaxImagePixels() noexcept;
// Overrides the setting for the process (0 goes back to it).
void SetMaxImagePixels(int64_t pixels) noexcept;
// Positive sizes within the limit whose 256 x 256 blocks are within it too (one block always is).
bool IsImageSizeAllowed(int64_t width, int64_t height) noexcept;

class ZTImageFileParameter {
public:
    explicit ZTImageFileParameter(bool requiresFilePath = false);
    virtual ~ZTImageFileParameter();
    ZTImageFileParameter(const ZTImageFileParameter&) = delete;
    ZTImageFileParameter& operator=(const ZTImageFileParameter&) = delete;

    // The profile file a reader extracted or a writer embeds; the base has none.
    virtual bool GetProfilePath(ZTString& out) const;
    virtual void SetProfilePath(const ZTString& path);
    virtual int32_t GetIndexedColor() const;
    virtual void SetIndexedColor(int32_t value);

    bool RequiresFilePath() const noexcept { return m_requiresFilePath != 0; }
    ZTImportStream* GetImportStream() const noexcept { return m_importStream; }
    void GetImportStream(ZTImportStream*& stream, int32_t& start, int32_t& byteCount) const noexcept;
    void SetImportStream(ZTImportStream* stream, int32_t start, int32_t byteCount) noexcept;
    ZTExportStream* GetExportStream() const noexcept { return m_exportStream; }
    void GetExportStream(ZTExportStream*& stream, int32_t& start) const noexcept;
    void SetExportStream(ZTExportStream* stream, int32_t start) noexcept;
    int32_t GetStartPosition() const noexcept { return m_startPosition; }
    int32_t GetByteCount() const noexcept { return m_byteCount; }
    const ZTString& GetPath() const noexcept { return m_path; }
    void SetPath(const ZTString& path) { m_path = path; }
    int32_t GetWrittenSize() const noexcept { return m_byteCount; }
    void SetWrittenSize(int32_t size) noexcept { m_byteCount = size; }

    ZTVOffscreen* GetImage() const noexcept { return m_image; }
    void SetImage(ZTVOffscreen* image) noexcept { m_image = image; }
    int32_t GetWidth() const noexcept { return m_width; }
    void SetWidth(int32_t width) noexcept { m_width = width; }
    // Negative for a file stored top-down (BMP); the image has the absolute value in rows.
    int32_t GetHeight() const noexcept { return m_height; }
    void SetHeight(int32_t height) noexcept { m_height = height; }
    int32_t GetChannelOrder() const noexcept { return m_channelOrder; }
    void SetChannelOrder(int32_t order) noexcept { m_channelOrder = order; }
    int32_t GetBytesPerChannel() const noexcept { return m_bytesPerChannel; }
    void SetBytesPerChannel(int32_t bytes) noexcept { m_bytesPerChannel = bytes; }
    bool IsOneBit() const noexcept { return m_oneBit != 0; }
    void SetOneBit(bool oneBit) noexcept { m_oneBit = oneBit ? 1 : 0; }
    // Dots per inch.
    double GetResolution() const noexcept { return m_resolution; }
    void SetResolution(double dpi) noexcept { m_resolution = dpi; }
    std::shared_ptr<ZTColorManagement> GetColorManagement() const { return m_colorManagement; }
    void SetColorManagement(const std::shared_ptr<ZTColorManagement>& cm) { m_colorManagement = cm; }

    // The progress operations do nothing without a live progress.
    void SetProgress(const std::shared_ptr<ZTProgress>& progress) { m_progress = progress; }
    void SetProgressTotal(int64_t total);
    int64_t GetProgressTotal() const;
    // One step; false when the user cancelled (the step is still counted).
    bool StepProgress();
    bool IsCancelled() const;

private:
    int32_t m_requiresFilePath;
    ZTImportStream* m_importStream = nullptr;
    ZTExportStream* m_exportStream = nullptr;
    int32_t m_startPosition = 0;
    int32_t m_byteCount = 0;
    ZTString m_path;
    ZTVOffscreen* m_image = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_channelOrder = 0;
    int32_t m_bytesPerChannel = 1;
    int32_t m_oneBit = 0;
    double m_resolution = 0.0;
    std::shared_ptr<ZTColorManagement> m_colorManagement;
    std::weak_ptr<ZTProgress> m_progress;
};

// A codec: one object serves one read or one write.
class ZTImageFile {
public:
    ZTImageFile() = default;
    virtual ~ZTImageFile();
    ZTImageFile(const ZTImageFile&) = delete;
    ZTImageFile& operator=(const ZTImageFile&) = delete;

    virtual bool CanWriteChannelOrder(int32_t order) const = 0;
    virtual bool CanWriteDepth(int32_t bytesPerChannel) const = 0;
    virtual bool Supports1Bit() const = 0;
    virtual ZTImageFileParameter* CreateParameter() const = 0;
    // The progress total a read or write of this parameter announces; 0 for none.
    virtual int32_t ProgressSteps(const ZTImageFileParameter* parameter) const = 0;
    // Width, height, channel order, depth, 1-bit flag and resolution into the parameter.
    virtual bool ReadHeader(ZTImageFileParameter& parameter) = 0;
    // Into the parameter's image, laid out as ReadHeader reported.
    virtual bool Read(ZTImageFileParameter& parameter) = 0;
    virtual bool Write(ZTImageFileParameter& parameter) = 0;

    // Extensions without the dot, case folded: "bmp", "dib", "png", "jpg", "jpeg", "tif", "tiff", "tga".
    static bool IsSupportedFile(const ZTString& extension);
    // The codec for the extension, null for any other (the caller owns it).
    static ZTImageFile* CreateForFile(const ZTString& extension);
};

// ceil(n / 256) for the band counts of the codecs.
inline int32_t BandCount(int32_t rows) noexcept { return int32_t((int64_t(rows < 0 ? -int64_t(rows) : rows) + 255) / 256); }

// One channel of a row composited over white: alpha 0 gives 255, 255 the value, else v a / 255 + 255 - a.
void FlattenOnWhite(uint8_t* out, const uint8_t* colour, const uint8_t* alpha, int32_t count);
// A reader of the parameter's import stream that ends at start + byte count (taken as unsigned), so that an
// image embedded in a larger record never reads the next one. Positions are those of the stream; null
// without a stream.
std::unique_ptr<ZTImportStream> OpenBoundedImport(const ZTImageFileParameter& parameter);
// Bit 7 of each input byte, most significant bit first, into (count + 7) / 8 bytes; the rest is 0.
void PackBits(uint8_t* out, const uint8_t* in, int32_t count);

// Profile bytes a reader found, into a new file "tempIccProfile_<n>.icc" of the ICC temporary folder
// (IccTemporaryFolderId), created exclusively; out receives its path. False, and nothing kept, when the
// folder is not registered or missing, the bytes are empty or the file cannot be written.
bool WriteExtractedProfile(const uint8_t* bytes, size_t count, ZTString& out);

// ---- Reading and writing ----
// Read results are new images, empty when nothing could be read. convertOrder / convertDepth ask for
// the result in that order (1, 17, 33, 65) or depth (1, 2); maskConversion is handed to the copy between
// layouts; resolution (may be null) receives the file's dots per inch rounded to 0.1. Stream and file
// failures throw after the call's temporary files are gone.
std::shared_ptr<ZTVOffscreen> ReadImageFile(const ZTString& path, bool convertOrder, int32_t order, bool convertDepth,
                                            int32_t bytesPerChannel, bool maskConversion, double* resolution);
// Always order 33 at 1 byte a channel when not empty.
std::shared_ptr<ZTVOffscreen> ReadImageFileWithDefaults(const ZTString& path);
// As ReadImageFileWithDefaults, but empty, before anything is decoded, when the file's header announces
// a picture wider or higher than the box.
std::shared_ptr<ZTVOffscreen> ReadImageFileWithin(const ZTString& path, int32_t maxWidth, int32_t maxHeight);
// byteCount bytes of the stream from startPosition, in the format the extension names.
std::shared_ptr<ZTVOffscreen> ReadImageData(ZTImportStream& stream, int64_t startPosition, int32_t byteCount,
                                            const ZTString& extension, bool convertOrder, int32_t order,
                                            bool convertDepth, int32_t bytesPerChannel, bool maskConversion,
                                            double* resolution);
// With ReadImageFileWithDefaults's options.
std::shared_ptr<ZTVOffscreen> ReadImageDataWithDefaults(ZTImportStream& stream, int64_t startPosition,
                                                        int32_t byteCount, const ZTString& extension);

// True when the codec reported success. The image is not changed; the order and depth are what the
// caller would like and the codec may get less. The file is written beside an existing target and put in
// its place only after success; a folder at the target throws ZTFileException 300.
bool WriteImageFile(const ZTString& path, const std::shared_ptr<ZTVOffscreen>& image, int32_t order,
                    int32_t bytesPerChannel, double resolution, bool maskConversion);
bool WriteImageStream(ZTExportStream& stream, int32_t startPosition, const ZTString& extension,
                      const std::shared_ptr<ZTVOffscreen>& image, int32_t order, int32_t bytesPerChannel,
                      double resolution, bool maskConversion, int32_t* writtenSize);
// The parameter (not empty) belongs to the codec the extension selects and carries its settings;
// bitsPerChannel 1 asks for a 1-bit file.
bool WriteImageStreamWithParameter(ZTExportStream& stream, int32_t startPosition, const ZTString& extension,
                                   const std::shared_ptr<ZTVOffscreen>& image, int32_t order,
                                   int32_t bytesPerChannel, int32_t bitsPerChannel, double resolution,
                                   bool maskConversion, bool embedProfile,
                                   const std::shared_ptr<ZTImageFileParameter>& parameter, int32_t* writtenSize,
                                   const std::shared_ptr<ZTProgress>& progress);

// The cores under the entry points, for callers that hold a codec of their own.
// maxWidth and maxHeight above 0 refuse a header announcing a larger picture.
std::shared_ptr<ZTVOffscreen> DecodeImage(ZTImageFile& codec, ZTImageFileParameter& parameter, bool convertOrder,
                                          int32_t order, bool convertDepth, int32_t bytesPerChannel,
                                          bool maskConversion, bool allowCMYK, bool keepProfile,
                                          double* resolution, int32_t maxWidth = 0, int32_t maxHeight = 0);
bool EncodeImage(ZTImageFile& codec, ZTImageFileParameter& parameter, const std::shared_ptr<ZTVOffscreen>& image,
                 int32_t order, int32_t bytesPerChannel, int32_t bitsPerChannel, double resolution,
                 bool maskConversion, bool embedProfile);
bool WriteImageFileWithCodec(ZTImageFile& codec, const ZTString& path, const std::shared_ptr<ZTVOffscreen>& image,
                             int32_t order, int32_t bytesPerChannel, double resolution, bool maskConversion);
// ReadImageData and the stream writers with a given codec (a path codec goes through a spool file).
std::shared_ptr<ZTVOffscreen> ReadImageDataWithCodec(ZTImageFile& codec, ZTImportStream& stream,
                                                     int64_t startPosition, int32_t byteCount, bool convertOrder,
                                                     int32_t order, bool convertDepth, int32_t bytesPerChannel,
                                                     bool maskConversion, double* resolution);
bool WriteImageStreamWithCodec(ZTImageFile& codec, ZTImageFileParameter& parameter, ZTExportStream& stream,
                               int32_t startPosition, const std::shared_ptr<ZTVOffscreen>& image, int32_t order,
                               int32_t bytesPerChannel, int32_t bitsPerChannel, double resolution,
                               bool maskConversion, bool embedProfile, int32_t* writtenSize);
// An opaque picture of an alpha-only image: every colour channel the inverted alpha (black where the
// mask is full), order 17 or 33 at the given depth; blocks without data stay without.
std::shared_ptr<ZTVOffscreen> AlphaToGray(const std::shared_ptr<ZTVOffscreen>& image, int32_t order,
                                          int32_t bytesPerChannel);

} // namespace Zantor
