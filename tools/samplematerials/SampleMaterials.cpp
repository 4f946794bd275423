// Packs the drawn sample materials the way the shared installation reads them: one package folder a sample
// below the output group folder, holding its picture as data file and thumbnail, and a catalog that names
// its kind, tags, tone and the tree folders it is filed in. Run at build time over what draw_samples.py wrote.
//
// usage: samplematerials DRAWN_FOLDER GROUP_FOLDER
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;

namespace {

namespace fs = std::filesystem;

// The catalog's archive version of the materials the hub makes itself.
constexpr const char* kArchiveVersion = "2.0.8";
constexpr int32_t kMaterialCatalog = 0, kDataFiles = 0, kThumbnails = 1;

struct SSample {
    std::string folder, uuid, itemUuid, name, category, systemTags, tags;
    double toneLines = 0, toneDensity = 0;
    std::string folderTags;
};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1)
        out.push_back(text.substr(from, at - from));
    out.push_back(text.substr(from));
    return out;
}

ZTString Z(const std::string& utf8) {
    ZTString out;
    UTF8ToString(out, utf8.data(), static_cast<int32_t>(utf8.size()));
    return out;
}

ZTString Windows(const fs::path& path) { return ZTString(std::u16string_view(w32c::ToWindowsPath(path.string()))); }

ZTSharedTextList Texts(const std::string& commaList) {
    auto out = std::make_shared<ZTStringList>();
    if (commaList.empty()) return out;
    for (const std::string& text : Split(commaList, ',')) out->push_back(std::make_shared<ZTString>(Z(text)));
    return out;
}

ZTSharedStringList OneFile(const char* relative) {
    auto out = std::make_shared<ZTStringList>();
    out->push_back(std::make_shared<ZTString>(relative));
    return out;
}

bool Pack(const SSample& s, const fs::path& drawn, const fs::path& group) {
    const fs::path package = group / s.folder;
    fs::remove_all(package);
    fs::create_directories(package);
    const fs::path picture = drawn / (s.folder + ".png");
    fs::copy_file(picture, package / "material.png");
    fs::copy_file(picture, package / "thumbnail.png");
    ZTCatalogData catalog;
    if (!catalog.CreateCatalog(Windows(package), Z(s.uuid), kMaterialCatalog, Z(s.name), ZTString(kArchiveVersion)))
        return false;
    Q4TCatalogGroup* material = catalog.AddGroup(nullptr, ZTString(), ZTString("material"), false);
    if (!material) return false;
    // Without an info of its own yet: one made now would name the uuid the item is given in place of its
    // stable one, and stay behind naming nothing. The info is written below under the stable uuid.
    constexpr bool withInfo = false;
    Q4TCatalogItem* item = catalog.AddItem(material, Z(s.name), Z(s.category), withInfo);
    if (!item) return false;
    item->uuid = Z(s.itemUuid);
    const ZTSharedStringList data = OneFile(".\\material.png");
    if (!catalog.SetFileRefs(item, kDataFiles, data, 0) ||
        !catalog.SetFileRefs(item, kThumbnails, OneFile(".\\thumbnail.png"), 0))
        return false;
    // A package's data files are kept in the container form its catalog marks them with.
    if (!PackListedFiles(data, Windows(package))) return false;
    SCatalogInfo info;
    if (!InitCatalogInfo(info) || !catalog.ReadCatalogInfo(info, item->uuid)) return false;
    info.tags = Texts(s.tags);
    info.systemTags = Texts(s.systemTags);
    info.folderTags = Texts(s.folderTags);
    info.materialKind = std::make_shared<ZTString>(Z(s.category));
    if (s.toneLines > 0) {
        info.tone = 1;
        info.toneLines = s.toneLines;
        info.concentration = s.toneDensity;
    }
    if (!catalog.WriteCatalogInfo(info, item->uuid) || !catalog.Save()) return false;
    // The installation reads the packed documents (catalog.zip, info.zip).
    ZTCatalogData packed;
    const ZTString folder = Windows(package);
    return packed.Open(&folder, 1, ZTString()) == 1 && packed.SavePacked();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: samplematerials DRAWN_FOLDER GROUP_FOLDER\n");
        return 2;
    }
    const fs::path drawn = fs::absolute(argv[1]), group = fs::absolute(argv[2]);
    std::ifstream list(drawn / "samples.txt");
    if (!list) {
        std::fprintf(stderr, "samplematerials: no samples.txt in %s\n", drawn.c_str());
        return 1;
    }
    xercesc::XMLPlatformUtils::Initialize("en_US");
    // The packed documents are written through the scratch folders of this run.
    SetUpTemporaryRoot(ZTString("{3F0C8E51-7A2D-4B96-8E14-D5A7C2F9B063}"));
    int code = 0;
    for (std::string line; std::getline(list, line);) {
        if (line.empty()) continue;
        const std::vector<std::string> f = Split(line, '|');
        if (f.size() != 10) {
            std::fprintf(stderr, "samplematerials: a line of %zu fields: %s\n", f.size(), line.c_str());
            code = 1;
            break;
        }
        SSample s{f[0], f[1], f[2], f[3], f[4], f[5], f[6], std::stod(f[7]), std::stod(f[8]), f[9]};
        try {
            if (Pack(s, drawn, group)) continue;
            std::fprintf(stderr, "samplematerials: %s was not packed\n", s.folder.c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "samplematerials: %s: %s\n", s.folder.c_str(), e.what());
        }
        code = 1;
        break;
    }
    ReleaseTemporaryRoot();
    xercesc::XMLPlatformUtils::Terminate();
    return code;
}
