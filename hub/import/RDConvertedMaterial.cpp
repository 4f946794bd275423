// The write operation of the converters: one identified source becomes one material of the material library, by
// the model road (a 3D model with its side files and picture) or the canvas road (a picture read directly, or an
// earlier product's own file read by a file plug-in), and leaves its pre-conversion marker.
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/items/ZTFilePlugInManager.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/material/StorageFolders.h"
#include "framework/raster/ZTVOffscreen.h"
#include "hub/import/RDMaterialBuilders.h"
#include "hub/import/RDMaterialConvert.h"
#include "n3dcore/draw/N3DModelCapture.h"

namespace Zantor::Rhodane {

namespace {

constexpr int32_t kCaptureSize = 240;
// Plug-in answers for a source that is passed over (the run goes on and ends with 3).
constexpr int32_t kPlugInSkipCodes[] = {106, 107, 109};

bool IsModelKind(int32_t kind) {
    return kind == kConvertKind3DModel || kind == kConvertKind3DScene || kind == kConvertKindModelFile;
}

bool IsPictureKind(int32_t kind) { return kind == kConvertKindImage || kind == kConvertKindPicture; }

bool IsTemplateKind(int32_t kind) {
    return kind == kConvertKindTemplate || kind == kConvertKindLayerTemplate || kind == kConvertKindPageTemplate ||
           kind == kConvertKindPage;
}

void AddPath(const RDSharedPathList& list, const ZTString& path) { list->push_back(std::make_shared<ZTString>(path)); }

// The files of folder that are no folders and pass keep, in listing order; links are left out, so that
// nothing from outside the source's folder is taken.
template <class Keep>
void AddFolderFiles(const RDSharedPathList& list, const ZTString& folder, Keep keep) {
    ZTFilePathEnumerator entries(folder);
    for (ZTString path; entries.Next(path);)
        if (!IsLinkPath(path) && !IsFolder(path) && keep(path)) AddPath(list, path);
}

// The first of "<title>.bmp" and "<title>.jpg" in folder that exists.
bool AddFirstPicture(const RDSharedPathList& list, const ZTString& folder, const ZTString& title) {
    for (const char* format : {"%s.bmp", "%s.jpg"}) {
        ZTString name, path = folder;
        ZTString::Format(name, ZTString(format), ZTStringFormatParameter(title));
        AppendPath(path, name);
        if (PathExists(path) && !IsLinkPath(path)) {
            AddPath(list, path);
            return true;
        }
    }
    return false;
}

// text cut before the last occurrence of mark; false when it has none.
bool CutBeforeLast(ZTString& out, const ZTString& text, const char* mark) {
    SRange hit{0, 0};
    if (!ZTString::FindLastInWhole(hit, text, ZTString(mark))) return false;
    out.AssignSubstring(text, SRange{0, hit.start});
    return true;
}

bool IsPictureFile(const ZTString& path) {
    ZTString extension;
    GetExtension(extension, path);
    return ZTImageFile::IsSupportedFile(extension);
}

RDSharedPathList GatherModelFiles(const ZTString& dataPath) {
    auto files = std::make_shared<ZTStringList>();
    AddPath(files, dataPath);
    ZTString folder;
    GetParentPath(folder, dataPath);
    if (HasExtension(dataPath, ZTString("lws"))) {
        for (const char* objects : {"Object", "Objects"}) {
            ZTString inner = folder;
            AppendPath(inner, ZTString(objects));
            if (PathExists(inner) && !IsLinkPath(inner) && IsFolder(inner)) {
                AddFolderFiles(files, inner, [](const ZTString&) { return true; });
                break;
            }
        }
        return files;
    }
    ZTString title, base, base2;
    GetFileTitle(title, dataPath);
    if (title.GetLength() <= 2 || !CutBeforeLast(base, title, "_t")) return files;
    if (AddFirstPicture(files, folder, base)) return files;
    if (base.GetLength() > 3 && CutBeforeLast(base2, base, "_lp") && AddFirstPicture(files, folder, base2))
        return files;
    AddFolderFiles(files, folder, IsPictureFile);
    return files;
}

// The record's picture when something stands there, else a capture written to "tempThumbnail.jpg" in the
// temporary folder; false when there is neither.
bool ChooseModelPicture(ZTString& out, const SMaterialConvertInfo& info) {
    if (!IsEmpty(info.thumbnailPath) && PathExists(info.thumbnailPath) && !IsLinkPath(info.thumbnailPath)) {
        out = info.thumbnailPath;
        return true;
    }
    const N3DCore::N3DCaptureOptions options;
    const auto image = N3DCore::CaptureModelImage(info.dataPath, kCaptureSize, kCaptureSize, options);
    if (!image) return false;
    GetSpecialFolderPath(out, kSpecialFolderTemporary);
    AppendPath(out, ZTString("tempThumbnail.jpg"));
    if (PathExists(out) && !IsFolder(out)) DeleteFile(out);
    return WriteImageFile(out, image, 33, 1, 0.0, true);
}

int32_t ConvertModel(const std::shared_ptr<ZTMaterialManager>& manager, const SMaterialConvertInfo& info,
                     const ZTString& sourcePath, const ZTString& tagText, int32_t writeOption) {
    const RDSharedPathList files = GatherModelFiles(info.dataPath);
    ZTString picture;
    if (!ChooseModelPicture(picture, info)) return kConvertFailed;
    ZTString base, made;
    PickMaterialFolder(base, ZTString());
    if (Build3DModelMaterial(manager, base, files, picture, tagText, info.name, writeOption, 0, made) != kBuildMade)
        return kConvertFailed;
    RDVandrelMaterialConvert::WritePreConversionFile(sourcePath, made, info.kind == kConvertKindModelFile);
    return kConvertDone;
}

// Ends the plug-in's file kind on every way out of the conversion, a thrown one included.
class SFileKindScope {
public:
    SFileKindScope(ZTFilePlugInModule& module, int32_t kind) : m_module(module), m_kind(kind) {
        m_module.BeginFileKind(m_kind);
    }
    ~SFileKindScope() {
        try {
            m_module.EndFileKind(m_kind);
        } catch (...) {
            // The conversion's own answer stands.
        }
    }
    SFileKindScope(const SFileKindScope&) = delete;
    SFileKindScope& operator=(const SFileKindScope&) = delete;

private:
    ZTFilePlugInModule& m_module;
    int32_t m_kind;
};

// 0 read, 3 passed over by the plug-in, anything else failed (as kConvertFailed).
int32_t ReadThroughPlugIn(const ZTString& sourcePath, const std::shared_ptr<ZTCanvas>& canvas) {
    ZTString extension;
    GetExtension(extension, sourcePath);
    int32_t kind = 0;
    const auto module = FindFilePlugInModule(extension, kind);
    if (!module) return -1;
    int32_t code = 0;
    {
        SFileKindScope scope(*module, kind);
        ZTString text;
        code = module->Convert(kind, sourcePath, canvas, text);
    }
    if (code == 0) return 0;
    for (int32_t skip : kPlugInSkipCodes)
        if (code == skip) return kConvertSkipped;
    return -1;
}

int32_t ConvertCanvas(const std::shared_ptr<ZTMaterialManager>& manager, const SMaterialConvertInfo& info,
                      const ZTString& sourcePath, const ZTString& tagText, int32_t writeOption) {
    const auto canvas = ZTCanvas::Create(nullptr);
    if (!canvas) return kConvertFailed;
    RDLayerList layers;
    if (IsPictureKind(info.kind)) {
        double resolution = 0.0;
        const auto image = ReadImageFile(info.dataPath, false, 0, true, 1, true, &resolution);
        if (!image) return kConvertFailed;
        canvas->SetupFromImage(image, 0, resolution, info.name, false);
        const auto layerManager = canvas->GetLayerManager();
        const auto root = layerManager ? layerManager->GetRoot() : nullptr;
        if (!root || root->GetChildCount() == 0) return kConvertFailed;
        layers.push_back(root->GetChildAt(root->GetChildCount() - 1));
    } else {
        const int32_t read = ReadThroughPlugIn(sourcePath, canvas);
        if (read == kConvertSkipped) return kConvertSkipped;
        if (read != 0) return kConvertFailed;
        if (!IsTemplateKind(info.kind)) {
            const auto layerManager = canvas->GetLayerManager();
            if (!layerManager) return kConvertFailed;
            RDVandrelMaterialConvert::CollectContentLayers(layers, layerManager);
            if (layers.empty()) return kConvertSkipped;
        }
    }
    ZTString base, made;
    PickMaterialFolder(base, ZTString());
    if (IsTemplateKind(info.kind)) {
        const int32_t answer = BuildTemplateMaterial(manager, base, canvas, tagText, info.name, writeOption, 0, made);
        if (answer != kBuildMade) return answer == kBuildSkipped ? kConvertSkipped : kConvertFailed;
    } else if (BuildLayerMaterial(manager, base, layers, canvas, tagText, info.name, writeOption,
                                  IsPictureKind(info.kind) ? 1 : 0, 0, made) != kBuildMade) {
        return kConvertFailed;
    }
    RDVandrelMaterialConvert::WritePreConversionFile(
        sourcePath, made, info.kind == kConvertKindTone || info.kind == kConvertKindPicture);
    return kConvertDone;
}

} // namespace

int32_t RDVandrelMaterialConvert::ConvertMaterial(const std::shared_ptr<ZTMaterialManager>& manager,
                                                  const std::shared_ptr<void>&, const SMaterialConvertInfo& info,
                                                  const ZTString& sourcePath, const ZTString& tagText,
                                                  int32_t writeOption) {
    try {
        ZTString extension;
        GetExtension(extension, info.dataPath);
        if (IsModelKind(info.kind) && IsModelFileExtension(extension))
            return ConvertModel(manager, info, sourcePath, tagText, writeOption);
        return ConvertCanvas(manager, info, sourcePath, tagText, writeOption);
    } catch (...) {
        // Whatever failed inside, the builders took their packages away; the walk stops.
        return kConvertFailed;
    }
}

void RDVandrelMaterialConvert::WritePreConversionFile(const ZTString& sourcePath, const ZTString& text,
                                                      int32_t perFile) {
    try {
        if (IsFileReadOnly(sourcePath)) return;
        ZTString markerPath, name;
        GetParentPath(markerPath, sourcePath);
        if (perFile) {
            ZTString title;
            GetFileTitle(title, sourcePath);
            ZTString::Format(name, ZTString("preConversion_%s.pcf"), ZTStringFormatParameter(title));
        } else {
            name = ZTString("preConversion.pcf");
        }
        AppendPath(markerPath, name);
        // Written to a side file made exclusively beside the marker and renamed over it, so that a link planted
        // at the marker's name in the user's folder is replaced, never followed.
        ZTTemporaryFilePath target(markerPath);
        if (IsEmpty(target.GetWritePath())) return;
        ZTData bytes;
        StringToUTF8(bytes, text);
        {
            ZTFileHandle file(target.GetWritePath(), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0);
            if (bytes.GetSize() > 0 && file.Write(bytes.GetBytes(), bytes.GetSize()) != bytes.GetSize()) return;
            if (!file.Close()) return;
        }
        target.Commit();
        SetFileHidden(markerPath, true);
    } catch (...) {
        // A marker that cannot be written leaves the conversion done; nothing reads it back.
    }
}

} // namespace Zantor::Rhodane
