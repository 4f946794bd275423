#pragma once
// The names of the built-in material folders in their three forms (title, alternate title, and the
// folder names of the web pages) and the folders the material code files into.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTFolderTagCloudItem;
class ZTMaterialManager;

struct ZTFolderNameOrder {
    bool operator()(const ZTString& a, const ZTString& b) const { return ZTString::Compare(a, b) < 0; }
};
using ZTFolderNameMap = std::map<ZTString, ZTString, ZTFolderNameOrder>;

// The folder a material of that kind (0 to 10) is filed into, as a folder tag whose title is the ":"-joined
// folder titles; empty without a manager or for another kind.
void GetMaterialKindFolderTag(std::shared_ptr<ZTFolderTagCloudItem>& out,
                              const std::shared_ptr<ZTMaterialManager>& manager, int32_t kind);
void GetMaterialDownloadFolderTitle(ZTString& out);
void GetMaterialDownloadSubfolderTitle(ZTString& out);
// 4 for either name of the root; 1 for a path holding a built-in folder's title path; 2 for one holding
// an alternate path, written to out in title form (only a match at the start, ending at ":" or at the end
// of the path, is rewritten: out becomes the title path followed by the rest); 3 for a path of the user's.
int32_t ClassifyMaterialFolderTagPath(ZTString& out, const ZTString& path);
// Copies of the two maps from the web pages' names (name map) and ":" paths (path map) to the alternate
// forms; built once, the first name or path met keeping its value.
void GetMaterialFolderNameMaps(ZTFolderNameMap& names, ZTFolderNameMap& paths);
void AddMaterialFolderNameMappings(ZTFolderNameMap& paths, ZTFolderNameMap& names, ZTString alternatePath,
                                   ZTString thirdPath, uint32_t alternateId, uint32_t thirdId);
// The (alternate id, web name id) pairs of a folder's children; empty for an id without children.
void GetMaterialFolderChildIds(std::vector<std::pair<uint32_t, uint32_t>>& out, uint32_t alternateId);
// path becomes name when empty, else gets ":" and name appended.
void AppendFolderTagPathComponent(const ZTString& name, ZTString& path);

} // namespace Zantor
