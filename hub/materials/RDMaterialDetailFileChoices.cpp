// The material detail page's file choices: an image copied into the material's folder, the thumbnail
// (framed as a catalog thumbnail in the "make_catalog" mode) and a whole description from an archive.
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/catalog/ZTFilesArchive.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/materials/RDMaterialDetailPage.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDImageRoutines.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kImageDialogTitle = 0x1f0001;
constexpr uint32_t kImageFilter = 0x1f0002;
constexpr uint32_t kThumbnailFilter = 0x1f0003;
constexpr uint32_t kArchiveDialogTitle = 0x1f0004;
constexpr uint32_t kArchiveFilter = 0x1f0005;
constexpr uint32_t kThumbnailSizeAlert = 0x1f0009;
constexpr uint32_t kThumbnailUnreadableAlert = 0x1f000a;
constexpr int32_t kThumbnailSize = 240;
const SRect kFramePicture{7, 7, 219, 219};

bool ChooseDetailFile(ZTString& path, uint32_t title, uint32_t filter) {
    int32_t filterIndex = 0;
    path = ZTString();
    return RunOpenFileDialog(path, filterIndex, ZTString(), GetHubModuleText(filter), ZTString(), 0,
                             GetHubModuleText(title)) &&
           path.GetLength() > 0;
}

ZTString NewUuidText() {
    ZTString text;
    ZTUuid().ToString(text);
    return text;
}

// The name the page calls back: a script identifier only, so that a page value cannot make the call
// anything else.
bool IsScriptIdentifier(const ZTString& name) {
    if (name.GetLength() == 0) return false;
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        const char16_t c = name.GetAt(i);
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'$';
        if (!letter && !(i > 0 && c >= u'0' && c <= u'9')) return false;
    }
    return true;
}

// The temporary folder joined with a new unique name, with the extension of the chosen file.
ZTString TemporaryTarget(const ZTString& chosen) {
    ZTString target, extension;
    GetSpecialFolderPath(target, kSpecialFolderTemporary);
    AppendPath(target, NewUuidText());
    GetExtension(extension, chosen);
    if (extension.GetLength() > 0) AppendExtension(target, extension);
    return target;
}

void ChoiceAlert(uint32_t id) { ShowResourceAlert(id, 1, 4, 0, GetHubModule()); }

// The frame image with the picture scaled into its window, written after the target's extension.
bool WriteFramedThumbnail(const ZTString& target, const std::shared_ptr<ZTVOffscreen>& picture) {
    try {
        ZTString framePath;
        GetNamedString(InstallImageFolderId, framePath);
        AppendPath(framePath, ZTString("catalogThumb.png"));
        std::shared_ptr<ZTVOffscreen> frame = ReadImageFileWithDefaults(framePath);
        if (!frame) return false;
        if (!ZTVOffscreen::StretchCopyRect(frame, kFramePicture, picture, picture->GetBounds(), frame->GetBounds(), 0,
                                           0, 0))
            return false;
        return WriteImageFile(target, frame, 33, 1, 72.0, false);
    } catch (...) {
        return false;
    }
}

} // namespace

uint32_t OnMaterialDetailSelectImage(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString callback;
    if (!view || !GetPageCallbackName(callback, parameters) || !IsScriptIdentifier(callback)) return 0;
    ZTString materialPath;
    GetStoredMaterialDetailMaterialPath(view, materialPath);
    // Without a material folder the image would land in whatever folder the process runs in.
    if (materialPath.GetLength() == 0) return 0;
    ZTString chosen;
    if (!ChooseDetailFile(chosen, kImageDialogTitle, kImageFilter)) return 0;
    try {
        ZTString extension, folder = materialPath, target, name;
        GetExtension(extension, chosen);
        AppendPath(folder, ZTString("img"));
        CreateFolderTree(folder);
        target = folder;
        AppendPath(target, NewUuidText());
        if (extension.GetLength() > 0) AppendExtension(target, extension);
        CopyFileByEvent(target, chosen);
        if (!PathExists(target) || IsFolder(target)) return 0;
        GetFileName(name, target);
        ZTString relative("img/");
        relative.Append(name);
        std::string function;
        for (int32_t i = 0; i < callback.GetLength(); ++i) function.push_back(char(callback.GetAt(i)));
        CallLocalPage(view, function.c_str(), {relative});
        return 1;
    } catch (...) {
        // The page hears of the image only when the copy is there.
        return 0;
    }
}

void ChooseMaterialDetailThumbnail(const PageViewRef& view) {
    ZTString chosen;
    if (!ChooseImageFile(chosen, GetHubModuleText(kThumbnailFilter))) return;
    const bool makeCatalog = GetStoredMaterialDetailModeMakeCatalog(view) != 0;
    std::shared_ptr<ZTVOffscreen> picture;
    try {
        picture = ReadImageFileWithDefaults(chosen);
        if (picture && (picture->GetWidth() != kThumbnailSize || picture->GetHeight() != picture->GetWidth())) {
            ChoiceAlert(kThumbnailSizeAlert);
            return;
        }
    } catch (...) {
        picture.reset();
    }
    if (!picture) {
        ChoiceAlert(kThumbnailUnreadableAlert);
        return;
    }
    const ZTString target = TemporaryTarget(chosen);
    if (makeCatalog) {
        if (!WriteFramedThumbnail(target, picture)) return;
    } else {
        try {
            CopyFileByEvent(target, chosen);
        } catch (...) {
            return;
        }
    }
    SetMaterialDetailThumbnailPath(view, target);
}

uint32_t ChooseMaterialDetailArchive(const PageViewRef& view) {
    ZTString folder, chosen;
    GetStoredMaterialDetailMaterialPath(view, folder);
    // An empty folder name would unpack wherever the process runs.
    if (view.expired() || folder.GetLength() == 0) return 0;
    if (!ChooseDetailFile(chosen, kArchiveDialogTitle, kArchiveFilter)) return 0;
    try {
        if (PathExists(folder)) {
            GetSpecialFolderPath(folder, kSpecialFolderTemporary);
            AppendPath(folder, NewUuidText());
            CreateFolder(folder);
            SetMaterialDetailMaterialPath(view, folder);
        }
        if (ExtractFilesArchive(nullptr, folder, chosen, nullptr) != 1) return 0;
        ZTString indexPath = folder, description;
        AppendPath(indexPath, ZTString("index.html"));
        ZTData bytes;
        ReadFileContent(bytes, indexPath);
        UTF8ToString(description, bytes);
        SetMaterialDetailDescription(view, description);
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
