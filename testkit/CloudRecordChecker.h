#pragma once
// The invariant of a package's cloud record ("files.xml"), read from the package folder as it lies on disk:
// every entry stamped as held here (a local date) names a file that is there, under the key the next upload
// lists it by: below "output/" (the upload lists the disk there), or a file the catalog's files table names,
// or a packed document, never a name the package keeps for its own records and markers. Given the keys the
// service holds, each is either held so or named in the record without a stamp (passed over), never
// forgotten. Answers what is not whole, each finding with its key; an empty list is a whole record.
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "testkit/CheckerTally.h"
#include "testkit/PackageCatalogChecker.h"
#include "win32compat/kernel/Paths.h"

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

// The key lies below "output/" name by name: a "." or ".." in it names another place than the upload's
// listing of the renders does.
inline bool IsRenderKey(const std::string& key) {
    if (key.rfind(kRenderFolder, 0) != 0) return false;
    for (size_t at = 0; at != std::string::npos;) {
        const size_t end = key.find('/', at);
        const std::string name = key.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (name.empty() || name == "." || name == "..") return false;
        at = end == std::string::npos ? end : end + 1;
    }
    return true;
}

} // namespace cloudcheck

// What is not whole in the cloud record of the package folder (the stand-in's Windows form); serviceKeys,
// when given, are the keys the service holds for the package (UTF-8, as listed).
inline std::vector<std::string> CloudRecordFindings(const Zantor::ZTString& packageFolder,
                                                    const std::vector<std::string>* serviceKeys) {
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

    const std::set<std::string> packed(std::begin(cloudcheck::kPackedDocuments), std::end(cloudcheck::kPackedDocuments));
    std::set<std::string> listed;
    if (const Q4TCatalogArchive* archive = data.documents.GetArchive())
        if (const auto* files = dynamic_cast<const Q4TCatalogFiles*>(archive->FindChildByTag(ZTString("files"))))
            for (const auto& [id, entry] : files->entries) {
                if (entry.paths.empty()) continue;
                // The upload passes over a table file named "cloud.xml", wherever it lies.
                ZTString name;
                GetFileName(name, entry.paths.front());
                if (!ZTString::IsEqual(name, ZTString("cloud.xml"), kStringFoldCase))
                    listed.insert(cloudcheck::KeyOf(entry.paths.front()));
            }

    // A document package keeps its data files in the folder its record names, and its next upload lists
    // every file but the package's own names.
    ZTString dataFolder;
    ZTString folderRecord = packageFolder;
    AppendPath(folderRecord, ZTString("documentFolder.txt"));
    const bool document = PathExists(folderRecord) && !IsFolder(folderRecord);
    if (document) {
        try {
            ReadDocumentFolderFile(packageFolder, dataFolder);
        } catch (const ZTException&) {
            findings.push_back("record: documentFolder.txt does not read");
        }
    }
    auto fileThere = [](const ZTString& path, const ZTString& folder) {
        if (IsEmpty(folder)) return false;
        try {
            ZTString file;
            ResolveRelativePathInside(file, path, folder);
            return PathExists(file) && !IsFolder(file);
        } catch (const ZTException&) {
            return false;
        }
    };

    std::set<std::string> named;
    if (const Q4TCatalogCloudFiles* record = data.documents.GetCloudFiles()) {
        for (const auto& [path, entry] : record->entries) {
            const std::string key = cloudcheck::KeyOf(path);
            named.insert(key);
            named.insert(catalogcheck::Utf8(path));
            if (IsEmpty(entry.localDate)) continue;
            const std::string place = "record \"" + key + "\"";
            // The packed documents are the package's own names the upload sends all the same.
            const bool control = key.find('/') == std::string::npos && IsPackageControlName(ZTString(key.c_str()));
            const bool uploaded = document || cloudcheck::IsRenderKey(key) || listed.count(key);
            if (!packed.count(key) && (control || !uploaded))
                findings.push_back(place + ": stamped as held, but the next upload lists no file under this key");
            if (!fileThere(path, packageFolder) && !(document && fileThere(path, dataFolder)))
                findings.push_back(place + ": stamped as held, but no file is there");
        }
    }
    if (serviceKeys)
        for (const std::string& key : *serviceKeys)
            if (!named.count(key)) findings.push_back("service key \"" + key + "\": neither held nor named in the record");
    return findings;
}

inline std::vector<std::string> CheckCloudRecord(const Zantor::ZTString& packageFolder,
                                                 const std::vector<std::string>* serviceKeys = nullptr) {
    return Tallied("cloud record", CloudRecordFindings(packageFolder, serviceKeys));
}

// The cloud record of every package below a folder (a host path) that holds one, each finding after the
// package's folder.
inline std::vector<std::string> CheckCloudRecordsBelow(const std::string& hostFolder) {
    namespace fs = std::filesystem;
    std::vector<std::string> findings;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(hostFolder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->path().filename() != "files.xml" || !it->is_regular_file(error)) continue;
        const std::string folder = it->path().parent_path().string();
        for (const std::string& f :
             CheckCloudRecord(Zantor::ZTString(std::u16string_view(w32c::ToWindowsPath(folder)))))
            findings.push_back(folder + ": " + f);
    }
    return findings;
}

} // namespace testkit
