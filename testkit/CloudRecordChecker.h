#pragma once
// The invariant of a package's cloud record ("files.xml"), read from the package folder as it lies on disk:
// every entry stamped as held here (a local date) names a file that is there, under the key the next upload
// lists it by: below "output/" (the upload lists the disk there), or a file the catalog's files table names,
// or a packed document, never a name the package keeps for its own records and markers. Given the keys the
// service holds, each is either held so or named in the record without a stamp (passed over), never
// forgotten. Answers what is not whole, each finding with its key; an empty list is a whole record.
#include <set>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "testkit/PackageCatalogChecker.h"

namespace testkit {

namespace cloudcheck {

inline const char* const kPackedDocuments[] = {"catalog.zip", "info.zip"};
inline const std::string kRenderFolder = "output/";

// The key a service holds a local relative path under: "/" between names, no leading "./".
inline std::string KeyOf(const Zantor::ZTString& path) {
    std::string key = catalogcheck::Utf8(path);
    for (char& c : key)
        if (c == '\\') c = '/';
    while (key.rfind("./", 0) == 0) key.erase(0, 2);
    return key;
}

} // namespace cloudcheck

// What is not whole in the cloud record of the package folder (the stand-in's Windows form); serviceKeys,
// when given, are the keys the service holds for the package (UTF-8, as listed).
inline std::vector<std::string> CheckCloudRecord(const Zantor::ZTString& packageFolder,
                                                 const std::vector<std::string>* serviceKeys = nullptr) {
    using namespace Zantor;
    std::vector<std::string> findings;
    ZTCatalogData data;
    data.packageFolder = packageFolder;
    const std::string recordRead =
        catalogcheck::LoadStored(data.documents, Q4TCatalogFile::kCloudFiles, packageFolder, "files.xml", "files.xml", false);
    if (!recordRead.empty()) return {"record: " + recordRead};
    const std::string archiveRead =
        catalogcheck::LoadStored(data.documents, Q4TCatalogFile::kArchive, packageFolder, "catalog.xml", "catalog.zip", false);
    if (!archiveRead.empty()) findings.push_back("package: " + archiveRead);

    std::set<std::string> listed;
    for (const char* packed : cloudcheck::kPackedDocuments) listed.insert(packed);
    if (const Q4TCatalogArchive* archive = data.documents.GetArchive())
        if (const auto* files = dynamic_cast<const Q4TCatalogFiles*>(archive->FindChildByTag(ZTString("files"))))
            for (const auto& [id, entry] : files->entries)
                if (!entry.paths.empty()) listed.insert(cloudcheck::KeyOf(entry.paths.front()));

    std::set<std::string> named;
    if (const Q4TCatalogCloudFiles* record = data.documents.GetCloudFiles()) {
        for (const auto& [path, entry] : record->entries) {
            const std::string key = cloudcheck::KeyOf(path);
            named.insert(key);
            named.insert(catalogcheck::Utf8(path));
            if (IsEmpty(entry.localDate)) continue;
            const std::string place = "record \"" + key + "\"";
            const bool control = key.find('/') == std::string::npos && IsPackageControlName(ZTString(key.c_str()));
            if (control || (key.rfind(cloudcheck::kRenderFolder, 0) != 0 && !listed.count(key)))
                findings.push_back(place + ": stamped as held, but the next upload lists no file under this key");
            ZTString file;
            bool there = false;
            try {
                ResolveRelativePathInside(file, path, packageFolder);
                there = PathExists(file) && !IsFolder(file);
            } catch (const ZTException&) {
                there = false;
            }
            if (!there) findings.push_back(place + ": stamped as held, but no file is there");
        }
    }
    if (serviceKeys)
        for (const std::string& key : *serviceKeys)
            if (!named.count(key)) findings.push_back("service key \"" + key + "\": neither held nor named in the record");
    return findings;
}

} // namespace testkit
