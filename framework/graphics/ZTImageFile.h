#pragma once
// Image files held in memory, decoded into raster images.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTImportStream;
class ZTString;
class ZTVOffscreen;

// Decodes count bytes of the stream from the start position with the codec that the extension names
// (only "png" here), keeping the file's own channel layout and depth; null when there is no such codec or
// the bytes cannot be decoded. Bytes beyond the stream throw ZTException code 1.
std::shared_ptr<ZTVOffscreen> ReadImageData(ZTImportStream& stream, int64_t startPosition, int32_t byteCount,
                                            const ZTString& extension);

} // namespace Zantor
