#pragma once
// The thumbnail files of material and document packages.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTString;
class ZTVOffscreen;

// Writes the image in the format the path's extension names, scaled to width x height first when both
// are at least 1 and differ from its size. Nonzero on success.
int32_t SaveThumbnailImage(const ZTString& path, int32_t width, int32_t height,
                           const std::shared_ptr<ZTVOffscreen>& image);
// Writes the image in the format the path's extension names, shrunk first to fit a box of width x height
// (both at least 1) keeping its aspect ratio when it is larger in either direction; a smaller image keeps its
// size. Nonzero on success.
int32_t WriteThumbnailImage(const ZTString& path, int32_t width, int32_t height,
                            const std::shared_ptr<ZTVOffscreen>& image);

// Writes the picture made by write to a fresh file beside target and moves it over target in one step,
// so that a failure leaves the old file; the folder is made when missing. Nonzero when target was replaced.
template <class Write>
int32_t ReplaceThumbnailFile(const ZTString& target, Write write);

} // namespace Zantor

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

template <class Write>
int32_t ReplaceThumbnailFile(const ZTString& target, Write write) {
    ZTString scratch;
    try {
        ZTString folder, title, extension;
        GetParentPath(folder, target);
        if (!PathExists(folder)) CreateFolderTree(folder);
        GetFileTitle(title, target);
        GetExtension(extension, target);
        MakeUniquePath(scratch, folder, title, extension);
        if (write(scratch)) {
            ReplaceFile(target, scratch);
            return 1;
        }
    } catch (...) {
    }
    try {
        if (!IsEmpty(scratch) && PathExists(scratch) && !IsFolder(scratch)) DeleteFile(scratch);
    } catch (...) {
    }
    return 0;
}

} // namespace Zantor
