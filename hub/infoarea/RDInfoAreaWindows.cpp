// The information area's material and document windows: each is the view of its controller, a hidden
// child of the area's view of the same size, whose notifications reach the dispatcher. The material
// window also runs the one-time traditional-Chinese conversion of the folder tags.
#include <functional>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/ui/view/ZTView.h"
#include "hub/documents/RDDocumentController.h"
#include "hub/documents/RDDocumentManagerModel.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/materials/RDMaterialCollect.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

ZTIdentifier WindowNotificationServed;

namespace {

constexpr int32_t kTraditionalChineseInterface = 5;
constexpr uint32_t kFolderTagConversionMessage = 0x100ad;
const char16_t kTraditionalChineseProduct[] = u"VANDREL_TC";
const char16_t kConversionMarker[] = u"changeFolderTag";

// Empty until a table of old and new titles is installed.
FolderTagConversion& Conversion() {
    static FolderTagConversion conversion;
    return conversion;
}

// The file of the palette number 0 in the side's settings folder of the user folders; empty without it.
ZTString PaletteFile(const ZTIdentifier& folderKey, const char* name) {
    ZTString folder;
    try {
        GetNamedString(folderKey.Get(), folder);
    } catch (...) {
        // The application registers the settings folders with its folder tree; without it there is none.
        return ZTString();
    }
    if (folder.GetLength() == 0) return ZTString();
    AppendPath(folder, ZTString(name));
    return folder;
}

void CollectTreeTags(const std::shared_ptr<ZTMaterialManager>& manager, const ZTFolderTagTrees& items,
                     std::vector<std::pair<ZTString, ZTString>>& out) {
    for (const auto& item : items) {
        if (!item) continue;
        ZTString title, path;
        if (!item->IsRoot && manager->GetFolderTagPath(item, title, path)) out.emplace_back(title, path);
        CollectTreeTags(manager, item->children, out);
    }
}

} // namespace

void SetFolderTagConversion(const FolderTagConversion& conversion) {
    Conversion() = conversion;
}

uint32_t RDInfoAreaController::HandleWindowNotification(ZTEvent& event) {
    const uint32_t handled = HandleCommand(event);
    // The area's own view serves the same ids for views without a window; this one is served.
    event.GetParameters().SetUnsignedValue(WindowNotificationServed.Get(), 1);
    return handled;
}

void RDInfoAreaController::PlaceWindow(const std::shared_ptr<ZTView>& infoAreaView, const std::shared_ptr<ZTView>& view) {
    view->SetFrame(infoAreaView->GetBounds());
    view->SetResizeFlags(15);
    infoAreaView->AddSubview(view);
    view->SetVisible(false);
    std::weak_ptr<ZTController> weak = GetSelf();
    m_windowConnections.Add(view->GetEventSender().ConnectKind(
        [weak](ZTEvent& event) -> uint32_t {
            auto self = std::static_pointer_cast<RDInfoAreaController>(weak.lock());
            return self ? self->HandleWindowNotification(event) : 0;
        },
        ControlNotificationEvent));
}

void RDInfoAreaController::AttachMaterialWindow(const std::shared_ptr<ZTView>& infoAreaView) {
    if (!infoAreaView) return;
    ZTString commonFolder, materialFolder, catalogPath, folderTagPath;
    GetMaterialCatalogPaths(commonFolder, materialFolder, catalogPath, folderTagPath);
    const auto model = GetMaterialManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return;

    const RDMaterialCollect collect(commonFolder, materialFolder);
    auto controller = RDMaterialController::Create();
    // The window exists before its model, so that the model brings the window its search model.
    const auto view = controller->GetView();
    if (!view) return;
    controller->SetModel(model);
    const ZTString palette = PaletteFile(MaterialSettingsFolderId, "MaterialPalette00.mfts");
    if (palette.GetLength() != 0) controller->SetPaletteFile(palette);
    LoadMaterialFolderTags(manager);
    SMaterialCollectSource source;
    collect.BuildSource(source, kMaterialKindCollection.Get(), nullptr, {});
    const int32_t reset = 1;
    if (source.attribute) controller->ShowSource(*source.attribute, nullptr, reset);
    PlaceWindow(infoAreaView, view);
    materialController = controller;
    // The material locations page lists the local catalogs of the last run.
    LoadLocalCatalogList();
    try {
        ConvertTraditionalChineseFolderTags(manager, catalogPath);
    } catch (...) {
        // Without the marker the conversion runs again at the next start.
    }
}

void RDInfoAreaController::AttachDocumentWindow(const std::shared_ptr<ZTView>& infoAreaView) {
    if (!infoAreaView) return;
    const auto model = GetDocumentManageModel();
    if (!model || !model->GetManager()) return;
    LoadDocumentFolderTags(model->GetManager());
    auto controller = RDDocumentController::Create();
    const auto view = controller->GetView();
    if (!view) return;
    controller->SetModel(model);
    controller->SetPaletteFile(PaletteFile(DocumentSettingsFolderId, "DocumentPalette00.mfts"));
    // The window opens at the folder the palette selects and searches it as a picked folder is searched;
    // at the root or without a palette everything is searched.
    ZTDocumentSetAttribute conditions;
    std::shared_ptr<ZTFolderTagCloudItem> folder;
    ZTString title, alternate;
    std::shared_ptr<SFolderTagTreeItem> entry;
    if (controller->GetFirstPaletteEntry(title, entry) &&
        model->GetManager()->GetFolderTagPaths(entry, title, alternate)) {
        folder = std::make_shared<ZTFolderTagCloudItem>();
        folder->SetTitle(title);
        folder->SetPath(alternate);
        if (!entry->IsRoot) conditions.AddFolderTagWithSubTags(*folder);
    }
    controller->ApplySearch(conditions, folder, 1);
    PlaceWindow(infoAreaView, view);
    documentController = controller;
}

int32_t RDInfoAreaController::ConvertTraditionalChineseFolderTags(const std::shared_ptr<ZTMaterialManager>& manager,
                                                                  const ZTString& catalogPath) {
    if (!manager || GetUILanguage() != kTraditionalChineseInterface) return 0;
    ZTString product;
    if (!GetAppLanguage(product, QuilvaneAppId()) || product.GetView() != kTraditionalChineseProduct) return 0;
    ZTString folder;
    GetParentPath(folder, catalogPath);
    ZTString marker = folder;
    AppendPath(marker, ZTString(kConversionMarker));
    if (PathExists(marker)) return 0;
    // Without a table nothing converts, and no marker keeps a later table from running.
    const FolderTagConversion conversion = Conversion();
    if (!conversion) return 0;
    ZTFolderTagDBTrees stored;
    manager->LoadFolderTags(stored);
    std::vector<std::pair<ZTString, ZTString>> tags;
    CollectTreeTags(manager, manager->GetFolderTagTree(), tags);
    std::shared_ptr<ZTProgress> progress;
    try {
        progress = std::make_shared<ZTProgress>(1, false);
        ProgressSetMessage(progress, GetHubModuleText(kFolderTagConversionMessage));
    } catch (...) {
        // The conversion runs without a progress window.
        progress.reset();
    }
    bool all = true;
    for (const auto& [title, path] : tags)
        if (!conversion(manager, title, path)) all = false;
    // Trees the store did not take leave no marker: the next start converts again.
    if (SaveMaterialFolderTags(manager) != 1) all = false;
    progress.reset();
    if (!all) return 0;
    try {
        CreateMarkerFile(folder, ZTString(kConversionMarker));
    } catch (...) {
        // Without the marker the conversion runs again at the next start.
        return 0;
    }
    return 1;
}

} // namespace Zantor::Rhodane
