// A document's data file found again where the user moved it: the choice checked against the other
// documents and the recorded name, the package's data references and document folder rewritten, and
// the catalog row and the external-items marker brought in step.
#include <algorithm>

#include "framework/document/items/ZTCanvasItemBase.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDCatalogInUse.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kFileInUseAlert = 0x1600B0;
constexpr uint32_t kOtherNameQuestion = 0x1600AF;
constexpr int32_t kBusyMode = 3;
constexpr int32_t kDataReferences = 0;
// The change mask a document update tells its lists when it notifies itself.
constexpr uint32_t kDocumentStatusChanged = 0x23;

bool IsExtension(const ZTString& path, const char* extension) {
    ZTString found;
    GetExtension(found, path);
    return ZTString::IsEqual(found, ZTString(extension), kStringFoldCase);
}

// The catalog's row of a data file: found, none, or not read.
ZTDocumentEnumerator::Lookup FindRowByDataPath(ZTDocumentModifier& out, const std::shared_ptr<ZTDocumentManager>& manager,
                                               const ZTString& dataPath) {
    ZTDocumentSetAttribute attribute;
    attribute.SetDocumentPath(dataPath);
    ZTDocumentEnumerator enumerator(manager);
    enumerator.SetAttribute(attribute);
    return enumerator.NextOrUnread(out, true);
}

int32_t ExternalItemsFlag(const ZTString& path) {
    int32_t flag = 0;
    return CanvasFileHasExternalItems(path, flag) ? flag : -1;
}

} // namespace

int32_t RDInfoAreaController::RelinkDocumentFile(const std::shared_ptr<ZTDocumentModel>& document,
                                                 const std::shared_ptr<ZTCatalogData>& catalog) {
    if (!catalog || !document) return 0;
    const auto documentModel = GetDocumentManageModel();
    const auto manager = documentModel ? documentModel->GetManager() : nullptr;
    if (!manager) return 0;
    try {
        if (!catalog->IsVersionSupported(ZTString())) return 0;
        SCatalogInfo info;
        if (!InitCatalogInfo(info) || !catalog->ReadCatalogInfo(info, ZTString())) return 0;
        ZTString oldPath, oldName, oldFolder, extension;
        catalog->GetMainDataPath(oldPath);
        GetFileName(oldName, oldPath);
        GetParentPath(oldFolder, oldPath);
        GetExtension(extension, oldPath);
        ZTString filter = extension;
        filter.Append(ZTString("|*."));
        filter.Append(extension);
        ZTString chosen;
        int32_t filterIndex = 0;
        if (!RunOpenFileDialog(chosen, filterIndex, oldFolder, filter, ZTString(), 0, ZTString()) ||
            chosen.GetLength() == 0)
            return 0;
        ZTString newFolder, newName;
        GetParentPath(newFolder, chosen);
        GetFileName(newName, chosen);

        ZTString ownFolder;
        document->GetPath(ownFolder);
        // Both rows are looked for before the package changes: a catalog that was not read may hold the
        // chosen file as another document's.
        ZTDocumentModifier other, previous;
        const ZTDocumentEnumerator::Lookup otherRow = FindRowByDataPath(other, manager, chosen);
        const ZTDocumentEnumerator::Lookup previousRow = FindRowByDataPath(previous, manager, oldPath);
        if (otherRow == ZTDocumentEnumerator::Lookup::kUnread || previousRow == ZTDocumentEnumerator::Lookup::kUnread) {
            TellCatalogInUse();
            return 0;
        }
        if (otherRow == ZTDocumentEnumerator::Lookup::kFound) {
            ZTString otherFolder;
            other.GetPath(otherFolder);
            ZTString ownRelative;
            document->GetRelativePath(ownRelative);
            if (!ZTString::IsEqual(otherFolder, ownRelative, kStringFoldCase) &&
                !ZTString::IsEqual(otherFolder, ownFolder, kStringFoldCase)) {
                ShowResourceAlert(kFileInUseAlert, 1, 2, 0, GetHubModule());
                return 0;
            }
        }
        if (!ZTString::IsEqual(newName, oldName) &&
            ShowResourceAlert(kOtherNameQuestion, 2, 3, 0, GetHubModule()) != 1)
            return 0;
        Q4TCatalogElement* element = catalog->FindElement(nullptr, info.uuid ? *info.uuid : ZTString());
        if (!element) return 1;
        const auto busy = ZTProgress::Create(kBusyMode, false);

        auto references = std::make_shared<ZTStringList>();
        ZTString relative;
        if (!MakeRelativePath(relative, chosen, newFolder)) relative = newName;
        references->push_back(std::make_shared<ZTString>(relative));
        int32_t remembered = 0;
        bool asked = false;
        const bool work = info.type && (ZTString::IsEqual(*info.type, ZTString("velmorawork")) ||
                                        ZTString::IsEqual(*info.type, ZTString("velmorawork2")));
        if (work && PathExists(chosen)) {
            ZTFilePathEnumerator files(newFolder);
            for (ZTString path; files.Next(path);) {
                // A link is no data file of the work; the chosen file leads the list already.
                if (files.IsEntryFolder() || files.IsEntryLink() || IsSamePathText(path, chosen)) continue;
                const bool project = IsExtension(path, "quil");
                if (!project && !IsExtension(path, "qvl")) continue;
                ZTString name;
                if (!MakeRelativePath(name, path, newFolder)) GetFileName(name, path);
                references->push_back(std::make_shared<ZTString>(name));
                if (project && !asked) {
                    asked = true;
                    remembered = std::max(0, ExternalItemsFlag(path));
                }
            }
        }
        // The references go where the main data path is read from: the package's first item.
        Q4TCatalogElement* target = catalog->GetItemAt(nullptr, 0, 0);
        if (catalog->SetFileRefs(target ? target : element, kDataReferences, references, 0) != 1) return 0;
        // The package and its row change in one unit of a writable open: a catalog another program took since
        // the lookups (while the new name was asked) leaves both as they were, and a package that was not
        // saved takes the row's change back.
        if (manager->OpenWritable() != 1) {
            TellCatalogInUse();
            return 0;
        }
        const bool hasPrevious = previousRow == ZTDocumentEnumerator::Lookup::kFound;
        document->SetDocumentPath(chosen);
        try {
            manager->GetConnections().WriteNested([&](ZTDB&) {
                const int32_t written =
                    hasPrevious ? manager->UpdateDocumentFrom(*document, *catalog, info, previous, false, -1)
                                : manager->UpdateDocument(*document, *catalog, info, false, -1);
                if (written != 1) throw ZTException(0, __FILE__, __LINE__, "the document's row was not written");
                if (!catalog->Save()) throw ZTException(0, __FILE__, __LINE__, "the package was not saved");
                catalog->WriteDocumentFolder(newFolder);
            });
        } catch (const ZTException&) {
            manager->CloseWritable();
            document->SetDocumentPath(oldPath);
            throw;
        }
        if (manager->CloseWritable() != 1) {
            document->SetDocumentPath(oldPath);
            return 0;
        }
        // Told once the unit is stored, outside the catalog's lock.
        manager->NotifyStatusChanged(*document, kDocumentStatusChanged);
        if (IsExtension(chosen, "quil")) {
            if (const int32_t flag = ExternalItemsFlag(chosen); flag >= 0) WriteExternalLinkId(ownFolder, flag ? 1 : 0);
        } else {
            WriteExternalLinkId(ownFolder, remembered ? 1 : 0);
        }
        ReloadDocumentFeatureList();
        return 1;
    } catch (const ZTException&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
