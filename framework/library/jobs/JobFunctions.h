#pragma once
// Small functions that the job bodies and completions of several kinds share. Any thread; the only state
// they keep is the non-Japanese flag.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/library/material/MaterialDownloadState.h"
#include "framework/net/ZTNetworkHTTPRequest.h"

namespace Zantor {

class ZTCatalogData;
class ZTMaterialManager;
class ZTMaterialModel;
class ZTJobInfo;
class ZTPackageUpdateStage;
struct SCatalogInfo;

// The empty hidden file "runningjob" flags a package folder that a job works on. Setting it throws the
// file layer's exception when it cannot be made; both do nothing for a missing folder.
void SetRunningJobMarker(const ZTString& folder);
void ClearRunningJobMarker(const ZTString& folder);
// "cloudUpdate.txt" := the local time as "yyyy/mm/dd hh:mm"; failures are dropped.
void StampCloudUpdate(const ZTString& folder);
// A module string of the framework's resources; empty when it cannot be read.
ZTString GetFrameworkModuleText(uint32_t id);
// Both texts decimal integers and the first the greater.
bool IsGreaterNumber(const ZTString& first, const ZTString& second);
// Both texts "y/m/d h:m:s" and the first strictly later.
bool IsLaterDateTime(const ZTString& first, const ZTString& second);
// The family's registry lists the application (identifier compared with case folded) and its install
// path exists.
bool IsAppInstalled(const ZTString& appId);
// The flag := 1 while the interface language is not Japanese.
void UpdateNonJapaneseFlag();
int32_t GetNonJapaneseFlag();
// The local place under folder of a file stored relative to the folder it came from (".\\a\\b"). While the
// non-Japanese flag is set, a path naming "catalog.zip" or "info.zip" anywhere (case-sensitive) maps to that
// name in the folder, one naming "string_table.xml" to it in the folder's "data"; any other path is
// resolved against the folder and must name a file inside it. An entry that is not relative, that leaves
// the folder or names it, or that holds a colon or a control character throws ZTFileException code 2,
// result untouched.
void MapEnvironmentFilePath(ZTString& result, const ZTString& entryPath, const ZTString& folder);
// "title(count)".
void FormatCatalogTitleWithCount(ZTString& out, const ZTCatalogData& catalog, const SCatalogInfo& info);
// Puts the element's folder tags saved in the map (joined by JoinFolderTags) back and saves the catalog.
bool RestoreFolderTags(ZTCatalogData& catalog, SCatalogInfo& info, const std::map<ZTString, ZTString, ZTStringOrder>& saved);
// Writes the folder tags saved of an installed package and its members (the map above), and what the
// user added to it and never sent, into incoming, the catalog an update puts in its place, and saves it.
// Done before the update is moved in, so that an update cut after the move leaves them in the package.
bool CarryUserEntries(ZTCatalogData& incoming, const ZTCatalogData& installed,
                      const std::map<ZTString, ZTString, ZTStringOrder>& saved);
// Opens the package's catalog an update carries the user's entries from, read whole: a cache stands for its
// documents without the dependents, tags and regions the carry takes, and the update's documents take the
// folder's place before the carry reads it. False when it cannot be opened or read whole; unreadable, when
// given, then receives the catalog document that stands there and did not read (the folder when none stands).
bool OpenInstalledCatalog(ZTCatalogData& catalog, const ZTString& folder, int32_t writable,
                          ZTString* unreadable = nullptr);
// The archive document of the package folder an opening reads (the plain one, else the packed one); empty
// when neither stands.
ZTString StandingCatalogDocument(const ZTString& folder);
// The notice of a job that left a package alone because its catalog document did not read, naming it; the
// package is taken again once the document reads or is removed. Nothing for an empty document.
void TellUnreadableCatalog(ZTJobInfo& job, const ZTString& document);
inline constexpr uint32_t kUnreadableCatalogText = 0x330041;
// A file of an update fetched into its stage: where it goes, and where it waits.
struct SStagedFile {
    ZTString final, staged;
};
// Makes in scratch, a folder of the stage holding what the update fetched of its catalog documents, the
// catalog the package holds after the commit: the fetched catalog transfer files of documents (moved in)
// over the package's own documents and hub data that stay; carries the user's entries into it (above) and
// stages all it then holds, so that the commit moves them in with the service's catalog and no later step
// is needed to keep them. False (or the file layer's exception) leaves the package as it was.
bool CarryUserEntriesIntoStage(ZTPackageUpdateStage& stage, const ZTString& folder, const ZTString& scratch,
                               const std::vector<SStagedFile>& documents, const ZTCatalogData& installed,
                               const std::map<ZTString, ZTString, ZTStringOrder>& saved);
// The same, into a fresh scratch folder of the stage. False, also for a document the file layer could not
// place, leaves the package as it was.
bool StageUserEntries(ZTPackageUpdateStage& stage, const ZTString& folder, const std::vector<SStagedFile>& documents,
                      const ZTCatalogData& installed, const std::map<ZTString, ZTString, ZTStringOrder>& saved);
using ZTSharedPathList = std::shared_ptr<std::vector<std::shared_ptr<ZTString>>>;
// Appends each source pair whose key is not among the target keys yet.
void MergeFileLists(const ZTSharedPathList& targetKeys, const ZTSharedPathList& targetValues,
                    const ZTSharedPathList& sourceKeys, const ZTSharedPathList& sourceValues);

// The catalog type name of an earlier product's material kind; false, out empty, for an unknown kind.
bool GetMaterialTypeName(ZTString& typeName, int32_t kindCode, const std::vector<ZTString>* systemTags);
// The path's extension is one of the earlier products' material data files.
bool IsMaterialFileExtension(const ZTString& path);

// The launch counts of one sibling application by name, from its file under the roaming application
// data; empty when the file is missing or damaged. The file is the application's: it is only read.
void ReadLaunchCounts(std::map<ZTString, int32_t, ZTStringOrder>& out, const ZTString& folderName, const ZTString& applicationId);
// The same from a file's path.
void ReadLaunchCountFile(std::map<ZTString, int32_t, ZTStringOrder>& out, const ZTString& path);
// The same from a file's bytes; false, out empty, for a damaged file.
bool ParseLaunchCountBytes(std::map<ZTString, int32_t, ZTStringOrder>& out, const uint8_t* bytes, size_t size);

} // namespace Zantor
