#include "framework/graphics/ZTImageFile.h"

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTPng.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

std::shared_ptr<ZTVOffscreen> ReadImageData(ZTImportStream& stream, int64_t startPosition, int32_t byteCount,
                                            const ZTString& extension) {
    if (!ZTString::IsEqual(extension, ZTString("png"), kStringFoldCase)) return nullptr;
    if (byteCount < 8 || startPosition < 0 || stream.GetStreamSize() - startPosition < 8) return nullptr;
    if (stream.GetStreamSize() - startPosition < byteCount) throw ZTException(1, "", 0, "");
    // The whole file is taken out of the stream first, so that no stream failure has to cross libpng.
    ZTData bytes;
    stream.Seek(startPosition);
    stream.ReadBytes(bytes.SetSize(byteCount), byteCount);
    return DecodePngImage(bytes.GetBytes(), size_t(byteCount));
}

} // namespace Zantor
