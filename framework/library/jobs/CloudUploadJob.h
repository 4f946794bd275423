#pragma once
// The cloud upload of one package (kind 4, named by its catalog identifier) or of every package the
// catalogs mark for synchronisation (kind 5): a preparation run (settings, the nine catalog enumerations,
// sign-in, the service's complete listings), then one pass per package that deletes the service's copy of
// a package removed locally, creates a new content or sends a changed one file by file and commits it,
// and a completion per pass that brings the catalogs in line and starts the next pass.
//
// Every file sent is a catalog entry resolved inside its package folder (or, for a document's data, inside
// the data folder its "documentFolder.txt" names within the document root); an entry that leads anywhere
// else is not sent.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDocumentManager;
class ZTJobInfo;
class ZTMaterialManager;

// Whether a canvas document keeps item data in external files: true when the file could be read, with
// flag set when it does. The document library installs the real test at start-up; without one the test
// counts as unreadable and the document is sent.
using CanvasExternalItemsTest = std::function<bool(const ZTString& path, int32_t& flag)>;
void SetCanvasExternalItemsTest(CanvasExternalItemsTest test);
CanvasExternalItemsTest GetCanvasExternalItemsTest();

// A package handed back to the catalogs from its own catalog: a material (a package or one member
// folder) registered or its rows updated; a catalog of catalogs with each of its members first; a
// document registered or updated. ZTException 0 when the package or its members cannot be read or a row
// cannot be written.
void RegisterMaterialFolder(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& folder);
void RegisterMaterialWithMembers(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& folder);
void UpdateDocumentFolder(const std::shared_ptr<ZTDocumentManager>& manager, const ZTString& folder);

// One of the nine enumerations: the catalog, the entry kind and the group flags a package taken from it gets.
struct SCloudUploadEnumeration {
    bool document;
    int32_t alias;
    bool withMembers;
    bool placeholder;
    bool removal;
};
const SCloudUploadEnumeration& GetCloudUploadEnumeration(int32_t index);

// Makes the enumerations whose done flag is 0 (a missing manager marks its enumerations done).
void BuildCloudUploadEnumerators(const std::shared_ptr<ZTMaterialManager>& materials,
                                 const std::shared_ptr<ZTDocumentManager>& documents, ZTJobInfo& job);
// Builds them and sets the job's progress total to the packages they hold.
void CountCloudUploadItems(const std::shared_ptr<ZTMaterialManager>& materials,
                           const std::shared_ptr<ZTDocumentManager>& documents, ZTJobInfo& job);

// Puts the starters of kinds 4 and 5 into the controller's table.
void InstallCloudUploadStarters();

// The phases, as the starters bind them.
void CloudUploadPrepareBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t CloudUploadPrepareDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
void CloudUploadJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t CloudUploadJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);

} // namespace Zantor
