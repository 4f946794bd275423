#pragma once
// The system's folder, open and save dialogs. Each runs modally, owned by the main window, with the key
// state saved before and the keys released inside it reported after.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor::Legacy {

using SPathList = std::vector<std::shared_ptr<ZTString>>;

// "description|pattern|description|pattern...": each text and a 0 unit, then a final 0 unit. The default
// extension is that of the pattern whose description stands at the selected position (0, 2, 4...). False
// for fewer than two parts or an odd count.
bool BuildFilterBuffer(const ZTString& specification, ZTData& buffer, ZTString& defaultExtension,
                       int32_t selectedIndex);

// True when a folder shorter than 260 units was chosen; a longer one beeps and answers false with the
// path kept.
bool BrowseForFolder(ZTString& path, const ZTString& initialFolder, bool newStyle, const ZTString& title);
bool SaveFileDialog(ZTString& path, int32_t& filterIndex, const ZTString& initialFolder,
                    const ZTString& initialFileName, const ZTString& filterSpecification, int32_t selectedFilter,
                    const ZTString& title);
// True when at least one file was chosen; a multiple selection joins each name to its folder.
bool OpenFileDialog(const ZTString& initialFolder, const ZTString& filterSpecification, SPathList& paths,
                    int32_t& filterIndex, const ZTString& initialFileName, int32_t selectedFilter, bool multiple,
                    const ZTString& title);
// The first chosen path; else an empty path and index 0.
bool OpenSingleFile(ZTString& path, int32_t& filterIndex, const ZTString& initialFolder,
                    const ZTString& filterSpecification, const ZTString& initialFileName, int32_t selectedFilter,
                    const ZTString& title);

} // namespace Zantor::Legacy
