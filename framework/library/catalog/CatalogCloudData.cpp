// Reading and writing the cloud state of a package ("cloud.xml", "files.xml" next to the catalog).
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

// Carries a package's cloud state between a flat record and the in-memory cloud and file-list
// documents, which the writers then save in the package folder. One table of field pairs drives
// the clearing, copying, reading and writing of the texts, while numbers and flags are handled
// separately in each function. Reading clears the record before filling it, and the combined calls
// handle the info before the files.
const ZTString kCloudDocumentVersion("1.0.0");

// The text fields the record and the cloud document share, in the record's order.
struct SCloudText {
    ZTString SCatalogCloudInfo::*record;
    ZTString Q4TCatalogCloud::*document;
};

// Four loops run over these rows, so a text added here is cleared, copied, read and written alike.
// The pairs also bridge differing names, such as contentId in the record and cloudContentId in the
// document.
constexpr SCloudText kCloudTexts[] = {
    {&SCatalogCloudInfo::name, &Q4TCatalogCloud::name},
    {&SCatalogCloudInfo::contentId, &Q4TCatalogCloud::cloudContentId},
    {&SCatalogCloudInfo::revision, &Q4TCatalogCloud::revision},
    {&SCatalogCloudInfo::key, &Q4TCatalogCloud::key},
    {&SCatalogCloudInfo::contentType, &Q4TCatalogCloud::contentType},
    {&SCatalogCloudInfo::contentSubType, &Q4TCatalogCloud::contentSubtype},
    {&SCatalogCloudInfo::thumbnailUrl, &Q4TCatalogCloud::thumbnailUrl},
    {&SCatalogCloudInfo::owner, &Q4TCatalogCloud::owner},
    {&SCatalogCloudInfo::acl, &Q4TCatalogCloud::acl},
    {&SCatalogCloudInfo::createdAt, &Q4TCatalogCloud::createdAt},
    {&SCatalogCloudInfo::updatedAt, &Q4TCatalogCloud::updatedAt},
    {&SCatalogCloudInfo::dataVersion, &Q4TCatalogCloud::dataVersion},
    {&SCatalogCloudInfo::subPath, &Q4TCatalogCloud::subPath},
    {&SCatalogCloudInfo::basePath, &Q4TCatalogCloud::basePath},
};

} // namespace

void ClearCloudInfo(SCatalogCloudInfo& record, bool withFiles) {
    for (const SCloudText& t : kCloudTexts) (record.*t.record).Clear();
    record.size = 0;
    record.permit = 0;
    record.husk = 1;
    record.lock = 0;
    if (withFiles) record.files.clear();
}

void CopyCloudInfo(SCatalogCloudInfo& target, const SCatalogCloudInfo& source, bool withFiles) {
    for (const SCloudText& t : kCloudTexts) target.*t.record = source.*t.record;
    target.size = source.size;
    target.permit = source.permit;
    target.husk = source.husk;
    target.lock = source.lock;
    target.enable = source.enable;
    target.ownerHistory = source.ownerHistory;
    if (withFiles) target.files = source.files;
}

void ClearCloudFileStamps(SCatalogCloudInfo& record, bool keepLocal) {
    for (SCatalogCloudFile& file : record.files) {
        file.serverDate.Clear();
        file.versionId.Clear();
        if (keepLocal) continue;
        file.hash.Clear();
        file.localDate.Clear();
        file.size = 0;
    }
}

int32_t ZTCatalogData::ReadCloudInfo(SCatalogCloudInfo& record) {
    // Clearing first means a missing cloud element still leaves blank texts and no files. Lock
    // stays 0 because nothing below sets it, and enable keeps the caller's value.
    ClearCloudInfo(record, true);
    const Q4TCatalogCloud* cloud = GetCloudElement();
    if (!cloud) return 0;
    for (const SCloudText& t : kCloudTexts) record.*t.record = cloud->*t.document;
    record.size = cloud->size;
    record.permit = cloud->permit;
    record.husk = cloud->husk;
    record.ownerHistory = cloud->ownerHistory;
    return 1;
}

bool ZTCatalogData::TryReadCloudInfo(SCatalogCloudInfo& record) { return ReadCloudInfo(record) == 1; }

bool ZTCatalogData::HasCloudInfo() {
    SCatalogCloudInfo record;
    ReadCloudInfo(record);
    // An element without a content id counts as no cloud info, even though ReadCloudInfo returns 1
    // for it.
    return !IsEmpty(record.contentId);
}

int32_t ZTCatalogData::ReadCloudFiles(std::vector<SCatalogCloudFile>& list) {
    const Q4TCatalogCloudFiles* files = GetCloudFilesElement();
    if (!files) return 0;
    // Appends without clearing, so entries already in the list stay in front. The stored entry
    // supplies no size, hence the 0.
    for (const auto& [path, entry] : files->entries)
        list.push_back({path, entry.serverDate, entry.localDate, entry.hash, entry.versionId, 0});
    return 1;
}

int32_t ZTCatalogData::ReadCloudInfoWithFiles(SCatalogCloudInfo& record) {
    // Has to run before the files are read, since it empties record.files. The files are read even
    // when this gives 0, so the record can hold files although the result is 0.
    const int32_t info = ReadCloudInfo(record);
    const int32_t files = ReadCloudFiles(record.files);
    return info == 1 && files == 1 ? 1 : 0;
}

int32_t ZTCatalogData::WriteCloudInfo(const SCatalogCloudInfo& record) {
    documents.EnsureCloud();
    Q4TCatalogCloud* cloud = documents.GetCloud();
    if (!cloud) return 0;
    cloud->version = kCloudDocumentVersion;
    for (const SCloudText& t : kCloudTexts) cloud->*t.document = record.*t.record;
    cloud->size = record.size;
    // Any nonzero value is stored as 1: a permit of 4 reads back as 1.
    cloud->permit = record.permit != 0 ? 1 : 0;
    cloud->husk = record.husk != 0 ? 1 : 0;
    cloud->ownerHistory = record.ownerHistory;
    return documents.Save(cloud, JoinedPath(packageFolder, {"cloud.xml"}), false, false) ? 1 : 0;
}

int32_t ZTCatalogData::WriteCloudFiles(const std::vector<SCatalogCloudFile>& list) {
    try {
        documents.EnsureCloudFiles();
        Q4TCatalogCloudFiles* files = documents.GetCloudFiles();
        if (!files) return 0;
        files->entries.clear();
        files->version = kCloudDocumentVersion;
        // For a repeated path try_emplace keeps the first entry and ignores later ones. The size
        // is not stored.
        for (const SCatalogCloudFile& file : list)
            files->entries.try_emplace(file.path,
                                       SCatalogCloudFileEntry{file.serverDate, file.localDate, file.hash, file.versionId});
        return documents.Save(files, JoinedPath(packageFolder, {"files.xml"}), false, false) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t ZTCatalogData::WriteCloudInfoWithFiles(const SCatalogCloudInfo& record) {
    // A failed info write stops here with files.xml unwritten. If only the file list fails, the
    // result is also 0, but cloud.xml has already been saved.
    if (WriteCloudInfo(record) != 1) return 0;
    return WriteCloudFiles(record.files) == 1 ? 1 : 0;
}

} // namespace Zantor
