/*
 * Answers the commands of the common data location page and keeps the page's ready mark, path and
 * flag as values on its host view. The page first asks for the current location, which marks it
 * ready; from then on the path and flag setters both call the page and store the value, while
 * before that they only store it. A picked folder has to pass the checks here before it is stored
 * and shown. The location last handed out as current is held once for the whole process.
 */
#include "hub/materials/RDMaterialLocationPage.h"

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTShownPath.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/materials/RDMaterialPageCommands.h"
#include "hub/services/RDHubModule.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor::Rhodane {

ZTIdentifier ParamMaterialLocationPageReady;
ZTIdentifier ParamMaterialLocationPath;
ZTIdentifier ParamMaterialLocationFlag;

namespace {

constexpr uint32_t kChooserTitle = 0x1600c7;
constexpr uint32_t kCommonFolderName = 0x10085;
constexpr uint32_t kFolderInUseAlert = 0x1600bb;
constexpr uint32_t kNotFixedDriveAlert = 0x1600bc;
constexpr int32_t kFixedDrive = 3;

ZTString& RememberedLocation() {
    static ZTString location;
    return location;
}

// Compares roots with letter case ignored: for "D:\Data" the root "D:\" matches a listed "d:\". A
// folder whose root can't be worked out counts as not fixed, so the caller shows its alert instead
// of failing.
bool IsOnFixedDrive(const ZTString& folder) {
    ZTString root;
    try {
        if (IsRootPath(folder))
            root = folder;
        else
            GetRootPath(root, folder);
    } catch (...) {
        return false;
    }
    const auto roots = GetFixedDriveRoots();
    for (const auto& fixed : *roots)
        if (fixed && ZTString::IsEqual(*fixed, root, kStringFoldCase)) return true;
    return false;
}

bool HoldsCommonFolders(const ZTString& folder) {
    for (const char* name : {"Material", "Document"}) {
        ZTString joined = folder;
        AppendPath(joined, ZTString(name));
        if (PathExists(joined)) return true;
    }
    return false;
}

void InsertLocationPath(const PageViewRef& view) {
    ZTString cached, chosen;
    GetMaterialLocationPath(view, cached);
    if (!RunFolderDialog(chosen, cached, true, GetHubModuleText(kChooserTitle)) || chosen.GetLength() == 0) return;
    uint32_t flag = 0;
    GetMaterialLocationFlag(view, flag);
    const ZTString kind("new");
    // The remembered location is compared before the other checks because it may already hold the
    // folders that HoldsCommonFolders refuses, and the user must still be able to go back to it.
    const ZTString& remembered = RememberedLocation();
    if (IsSamePathText(chosen, remembered)) return SetMaterialLocationPath(view, chosen, kind, flag);
    // Picking the parent of the remembered location also means that location: with d:\Data\X
    // remembered, X being the folder name's text, picking d:\Data sets d:\Data\X.
    ZTString joined = chosen;
    AppendPath(joined, GetHubModuleText(kCommonFolderName));
    if (IsSamePathText(joined, remembered)) return SetMaterialLocationPath(view, joined, kind, flag);
    if (!IsOnFixedDrive(chosen)) {
        ShowResourceAlert(kNotFixedDriveAlert, 1, 4, 0, GetHubModule());
        return;
    }
    if (HoldsCommonFolders(chosen)) {
        ShowResourceAlert(kFolderInUseAlert, 1, 4, 0, GetHubModule());
        return;
    }
    SetMaterialLocationPath(view, chosen, kind, flag);
}

} // namespace

const ZTString& GetRememberedCommonLocation() { return RememberedLocation(); }

void RegisterMaterialLocationPage(const PageViewRef& view) {
    auto held = view.lock();
    if (!held) return;
    SetPageCommandHandler(held, &OnMaterialLocationPageCommand);
    // Values left on the view by an earlier page could otherwise let a setter call the new page
    // before it has asked for its location.
    ErasePageValues(view, {&ParamMaterialLocationPageReady, &ParamMaterialLocationPath, &ParamMaterialLocationFlag});
}

void SetMaterialLocationPageReady(const PageViewRef& view, uint32_t value) {
    SetPageUInt(view, ParamMaterialLocationPageReady, value);
}
uint32_t IsMaterialLocationPageReady(const PageViewRef& view) { return GetPageUInt(view, ParamMaterialLocationPageReady); }

void GetMaterialLocationPath(const PageViewRef& view, ZTString& out) { out = GetPageText(view, ParamMaterialLocationPath); }
void GetMaterialLocationFlag(const PageViewRef& view, uint32_t& out) { out = GetPageUInt(view, ParamMaterialLocationFlag); }

ZTString ShownLocationPath(const ZTString& path) { return ShownPath(path); }

// The flag goes out inverted here, whereas SetMaterialLocationFlag sends a set flag as "1", so the
// page has to read the two calls differently. It is only passed on to the page; the cached flag
// stays as it was.
void SetMaterialLocationPath(const PageViewRef& view, const ZTString& path, const ZTString& kind, uint32_t flag) {
    // The page is told the folder as shown; the path kept is the one the change uses.
    if (IsMaterialLocationPageReady(view))
        CallLocalPage(view, "setLocationPath", {ShownLocationPath(path), kind, ZTString(flag ? "0" : "1")});
    SetPageText(view, ParamMaterialLocationPath, path);
}

void SetMaterialLocationFlag(const PageViewRef& view, uint32_t flag) {
    if (IsMaterialLocationPageReady(view)) CallLocalPage(view, "set", {ZTString(flag ? "1" : "0")});
    SetPageUInt(view, ParamMaterialLocationFlag, flag);
}

std::shared_ptr<std::vector<std::shared_ptr<ZTString>>> GetFixedDriveRoots() {
    auto roots = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    ZTVolumeEnumerator volumes;
    ZTString root;
    while (volumes.Next(root)) {
        try {
            if (GetDriveType(root) == kFixedDrive) roots->push_back(std::make_shared<ZTString>(root));
        } catch (...) {
            // A drive without a root folder is passed over.
        }
    }
    return roots;
}

uint32_t OnMaterialLocationPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString name;
    if (!GetPageCommandName(name, parameters) || !view) return 0;
    if (ZTString::IsEqual(name, ZTString("getCommonLocation"))) {
        ZTString path;
        uint32_t flag = 0;
        GetMaterialLocationPath(view, path);
        // Kept apart from the cached path, which a later pick overwrites, so that
        // InsertLocationPath can still recognise the current location.
        RememberedLocation() = path;
        GetMaterialLocationFlag(view, flag);
        // This has to come before the next call, which reaches the page only once the ready mark
        // is set.
        SetMaterialLocationPageReady(view, 1);
        SetMaterialLocationPath(view, path, ZTString("current"), flag);
    } else if (ZTString::IsEqual(name, ZTString("insertLocationPath"))) {
        InsertLocationPath(view);
    } else if (ZTString::IsEqual(name, ZTString("changeCommonLocation"))) {
        view->Notify(NotifyChangeCommonLocation);
    }
    return 0;
}

} // namespace Zantor::Rhodane
