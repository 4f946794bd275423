#include "framework/library/tags/MaterialFolderNames.h"

#include <mutex>

#include "framework/foundation/SRange.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

namespace {

constexpr uint32_t kTitleGroup = 0x180000;
constexpr uint32_t kAlternateGroup = 0x190000;
constexpr uint32_t kWebNameGroup = 0x1A0000;
constexpr uint32_t kRootLow = 0x0018;
constexpr uint32_t kFirstFullPathLow = 0x008E;
constexpr uint32_t kFullPathCount = 108;

ZTString FolderNameText(uint32_t id) { return GetFolderTagModuleText(id); }

struct SFolderChildren {
    uint32_t parentLow;
    std::vector<uint32_t> childLows;
};

// The folders below each built-in folder with children, by the low 16 bits of their ids.
const std::vector<SFolderChildren>& FolderChildTable() {
    static const std::vector<SFolderChildren> table = {
        {0x001B, {0x001C, 0x0021, 0x0024, 0x0027}},
        {0x001C, {0x001D, 0x001E, 0x001F, 0x0020}},
        {0x0021, {0x0022, 0x0023}},
        {0x0024, {0x0025, 0x0026}},
        {0x0028, {0x0029, 0x002D, 0x0031, 0x0032, 0x0037, 0x003A, 0x003D}},
        {0x0029, {0x002A, 0x002B, 0x002C}},
        {0x002D, {0x002E, 0x002F, 0x0030}},
        {0x0032, {0x0033, 0x0034, 0x0035, 0x0036}},
        {0x0037, {0x0038, 0x0039}},
        {0x003A, {0x003B, 0x003C}},
        {0x003E, {0x003F, 0x0040, 0x0044, 0x0049, 0x004F}},
        {0x0040, {0x0041, 0x0042, 0x0043}},
        {0x0044, {0x0045, 0x0046, 0x0047, 0x0048}},
        {0x0049, {0x004A, 0x004B, 0x004C, 0x004D, 0x004E}},
        {0x004F, {0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058}},
        {0x0059, {0x005A, 0x0061, 0x0062}},
        {0x005A, {0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060}},
        {0x0063, {0x0064, 0x0065, 0x0068, 0x0069, 0x0075, 0x007C, 0x007F, 0x0083}},
        {0x0065, {0x0066, 0x0067}},
        {0x0069, {0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074}},
        {0x0075, {0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B}},
        {0x007C, {0x007D, 0x007E}},
        {0x007F, {0x0080, 0x0081, 0x0082}},
        {0x0083, {0x0084}},
    };
    return table;
}

struct SKindFolder {
    int32_t kind;
    std::vector<uint32_t> titles;
};

const SKindFolder kKindFolders[] = {
    {0, {0x18001B}},           {1, {0x18001B, 0x180024}}, {2, {0x180028}}, {3, {0x180028, 0x180029}},
    {4, {0x18003E}},           {5, {0x18003E, 0x180044}}, {6, {0x180059}}, {7, {0x180059, 0x18005A}},
    {8, {0x180063}},           {9, {0x180063, 0x180065}}, {10, {0x180063, 0x180068}},
};

// A default path found in path: at its start and ending at ":" or with the path.
bool StartsWithFolderPath(const ZTString& path, const ZTString& folderPath) {
    const auto whole = path.GetView();
    const auto head = folderPath.GetView();
    if (head.empty() || whole.size() < head.size() || whole.substr(0, head.size()) != head) return false;
    return whole.size() == head.size() || whole[head.size()] == u':';
}

} // namespace

void GetMaterialKindFolderTag(std::shared_ptr<ZTFolderTagCloudItem>& out,
                              const std::shared_ptr<ZTMaterialManager>& manager, int32_t kind) {
    out.reset();
    if (!manager) return;
    for (const auto& folder : kKindFolders) {
        if (folder.kind != kind) continue;
        ZTString title;
        for (uint32_t id : folder.titles) AppendFolderTagPathComponent(FolderNameText(id), title);
        out = std::make_shared<ZTFolderTagCloudItem>();
        out->SetTitle(title);
        return;
    }
}

void GetMaterialDownloadFolderTitle(ZTString& out) { out = FolderNameText(0x180085); }

void GetMaterialDownloadSubfolderTitle(ZTString& out) { out = FolderNameText(0x18008C); }

int32_t ClassifyMaterialFolderTagPath(ZTString& out, const ZTString& path) {
    if (ZTString::IsEqual(path, FolderNameText(kTitleGroup | kRootLow)) ||
        ZTString::IsEqual(path, FolderNameText(kAlternateGroup | kRootLow)))
        return 4;
    for (uint32_t i = 0; i < kFullPathCount; ++i) {
        SRange hit{};
        if (ZTString::FindInWhole(hit, path, FolderNameText(kTitleGroup | (kFirstFullPathLow + i)))) return 1;
    }
    for (uint32_t i = 0; i < kFullPathCount; ++i) {
        const ZTString alternate = FolderNameText(kAlternateGroup | (kFirstFullPathLow + i));
        SRange hit{};
        if (!ZTString::FindInWhole(hit, path, alternate)) continue;
        // Only a path that begins with the whole alternate path can be put in title form; one that holds
        // it elsewhere is a folder of the user's that happens to contain the text.
        if (!StartsWithFolderPath(path, alternate)) continue;
        const auto rest = path.GetView().substr(alternate.GetView().size());
        out = FolderNameText(kTitleGroup | (kFirstFullPathLow + i));
        out.Append(ZTString(rest));
        return 2;
    }
    return 3;
}

void AppendFolderTagPathComponent(const ZTString& name, ZTString& path) {
    if (path.GetLength() == 0) {
        path = name;
        return;
    }
    path.Append(ZTString(":"));
    path.Append(name);
}

void GetMaterialFolderChildIds(std::vector<std::pair<uint32_t, uint32_t>>& out, uint32_t alternateId) {
    out.clear();
    if ((alternateId & 0xFFFF0000u) != kAlternateGroup) return;
    for (const auto& row : FolderChildTable()) {
        if (row.parentLow != (alternateId & 0xFFFFu)) continue;
        for (uint32_t low : row.childLows) out.emplace_back(kAlternateGroup | low, kWebNameGroup | low);
        return;
    }
}

void AddMaterialFolderNameMappings(ZTFolderNameMap& paths, ZTFolderNameMap& names, ZTString alternatePath,
                                   ZTString thirdPath, uint32_t alternateId, uint32_t thirdId) {
    const ZTString alternate = FolderNameText(alternateId);
    const ZTString third = FolderNameText(thirdId);
    names.emplace(third, alternate);
    AppendFolderTagPathComponent(third, thirdPath);
    AppendFolderTagPathComponent(alternate, alternatePath);
    paths.emplace(thirdPath, alternatePath);
    std::vector<std::pair<uint32_t, uint32_t>> children;
    GetMaterialFolderChildIds(children, alternateId);
    for (const auto& [childAlternate, childThird] : children)
        AddMaterialFolderNameMappings(paths, names, alternatePath, thirdPath, childAlternate, childThird);
}

void GetMaterialFolderNameMaps(ZTFolderNameMap& names, ZTFolderNameMap& paths) {
    static ZTFolderNameMap s_names;
    static ZTFolderNameMap s_paths;
    // Built once; a lock costs nothing here and keeps a second thread from seeing half a map.
    static std::mutex s_lock;
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_names.empty() || s_paths.empty()) {
        s_names.clear();
        s_paths.clear();
        static const uint32_t kTops[] = {kRootLow, 0x001B, 0x0028, 0x003E, 0x0059, 0x0063};
        for (uint32_t low : kTops)
            AddMaterialFolderNameMappings(s_paths, s_names, ZTString(), ZTString(), kAlternateGroup | low,
                                          kWebNameGroup | low);
    }
    names = s_names;
    paths = s_paths;
}

} // namespace Zantor
