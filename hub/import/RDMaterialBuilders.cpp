/*
 * Turns a model file with its side files, chosen canvas layers or a whole canvas into a registered
 * material package. The builders share one course: check the input, begin an RDPackageBuild, write
 * the data and the thumbnail, look up the category name on the way, then register the package and
 * pass the model through Finish. Finish is the one place that calls Keep, so a build left earlier,
 * by a return or an exception, is undone. Build3DModelMaterial has no build of its own; it
 * prepares the picture and leaves the package to BuildFileMaterialPackage. The output path is
 * written only once registration has returned a model.
 */
#include "hub/import/RDMaterialBuilders.h"

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTCropFrame.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTRasterizeLayer.h"
#include "framework/document/canvas/ZTSelectArea.h"
#include "framework/document/material/LayerKindTags.h"
#include "framework/document/material/LayerMaterialBounds.h"
#include "framework/document/material/LayerMaterialCreation.h"
#include "framework/document/material/ZTLayerMaterialUtility.h"
#include "framework/document/parameters/ZTFrameLineUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/render/ZTLayerIterator.h"
#include "framework/document/render/ZTLayerRender.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/material/MaterialKinds.h"
#include "framework/library/material/ZTFileMaterialUtility.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/view/ZTFileCopy.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kModelPictureId = 0x70024;
constexpr uint32_t kPageTemplateNameId = 0x1B008F;
constexpr uint32_t kLayerTemplateNameId = 0x1B0090;
// BuildLayerMaterial picks one of these three: kFitConverted for a raster layer turned into an
// image layer, kFitSingleImage for a lone layer that already was one, kFitLayers for everything
// else.
constexpr int32_t kFitConverted = 4;
constexpr int32_t kFitSingleImage = 0;
constexpr int32_t kFitLayers = 6;
constexpr uint32_t kCropFrameEnabled = 1;
constexpr uint32_t kLayerTypeRaster = 1;

// An empty text gives an empty list, not a list holding an empty string, and the result is never a
// null pointer.
RDSharedPathList OneText(const ZTString& text) {
    auto list = std::make_shared<ZTStringList>();
    if (!IsEmpty(text)) list->push_back(std::make_shared<ZTString>(text));
    return list;
}

// Copies each name into a string of its own, passing over null entries. A null input still gives a
// list, which BuildTemplateMaterial relies on when it appends its own tags to the result.
RDSharedPathList TagNames(const std::shared_ptr<ZTTagNameList>& names) {
    auto list = std::make_shared<ZTStringList>();
    if (names)
        for (const auto& name : *names)
            if (name) list->push_back(std::make_shared<ZTString>(*name));
    return list;
}

// False means that no category name was found; the builders then give up before registering.
bool CategoryOf(ZTString& out, int32_t contentType) { return GetMaterialTypeName(out, contentType, nullptr); }

// A canvas not yet shown (one read from a file) holds layers whose pictures are drawn on first view, as a
// vector layer's strokes; a material copies the pictures its layers hold, so they are drawn before it is made.
// The canvas's view draws the layers it shows; a hidden one is drawn on its own, as showing it would.
void DrawLayerPictures(const std::shared_ptr<ZTCanvas>& canvas) {
    const bool fullSizeOnly = true;
    canvas->RenderMipmap(fullSizeOnly);
    const auto layerManager = canvas->GetLayerManager();
    ZTLayerIterator it(layerManager ? layerManager->GetRoot() : nullptr);
    // Folders are passed over, and visible layers were covered by the RenderMipmap call above, so
    // only hidden layers are drawn here.
    for (std::shared_ptr<ZTLayer> layer; it.Next(layer);)
        if (!layer->IsFolder() && !layer->IsVisibleInHierarchy()) ZTLayerRender::RenderWholeLayer(layer, nullptr);
}

// The model of a finished registration: the build is kept and the path handed out.
std::shared_ptr<ZTMaterialModel> Finish(RDPackageBuild& build, const std::shared_ptr<ZTMaterialModel>& model) {
    // A null model means that registration failed; without Keep the package is then undone when
    // the caller's build ends.
    if (model) build.Keep();
    return model;
}

// Copies the whole picture to the origin of a new offscreen of the same size, the form
// WriteThumbnail takes. The size is not checked here; Build3DModelMaterial turns away a picture
// without width or height beforehand.
std::shared_ptr<ZTVOffscreen> DrawPicture(const ZTPiece& picture) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(picture.GetWidth(), picture.GetHeight(), 1);
    picture.DrawPart(*image, 0, 0, 0, 0, picture.GetWidth(), picture.GetHeight());
    return image;
}

// The category the model's system tags give, written into its package and rows; the material stands without it.
void RefreshCategory(const std::shared_ptr<ZTMaterialManager>& manager, const std::shared_ptr<ZTMaterialModel>& model) {
    // Runs after Finish has kept the package. An exception let out of here would reach the catch
    // of BuildLayerMaterial and be answered as kBuildFailed although the material is registered
    // and stays.
    try {
        ApplyMaterialKind(manager, model);
    } catch (...) {
        // The material is registered under its builder's category, which the material lists show.
    }
}

} // namespace

std::shared_ptr<ZTMaterialModel> BuildFileMaterialPackage(
    const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& baseFolder, const RDSharedPathList& fileSet,
    const ZTString& name, const ZTString& extension, const std::shared_ptr<ZTPiece>& picture, int32_t contentType,
    const RDSharedPathList& tags, const ZTString& tagText, const RDSharedPathList& systemTags, int32_t uploadable, int32_t notify) {
    // Tested before the build begins, so a refused input has nothing to undo. Only the first entry
    // must be non-null; later null entries are passed over in the copy loop.
    if (!fileSet || fileSet->empty() || !fileSet->front() || !picture) return nullptr;
    RDPackageBuild build;
    try {
        if (!build.Begin(baseFolder)) return nullptr;
        ZTString category;
        if (!CategoryOf(category, contentType)) return nullptr;
        const ZTString& first = *fileSet->front();
        ZTString materialName = name;
        // Without a given name the material is titled after the first file, the model itself.
        if (IsEmpty(materialName)) GetFileTitle(materialName, first);
        // The entry count decides the form of the package: one entry is embedded in a material
        // file, while more are copied as plain files and no material file is created.
        if (fileSet->size() == 1) {
            ZTString materialPath;
            build.MakeMaterialFilePath(materialPath, extension);
            const auto material = CreateFileMaterial(materialPath, first, contentType);
            if (!material) return nullptr;
            if (!build.WriteThumbnail(DrawPicture(*picture))) return nullptr;
            material->SetName(materialName);
            material->SetContentType(contentType);
            // Name and content type are set on a material whose file already exists, so it is
            // marked and saved again before the package is registered.
            material->MarkChanged();
            material->Save();
        } else {
            ZTString root;
            // Paths are taken relative to the first file's folder so that the references between
            // model and side files keep working. With /m/car.obj first, /m/tex/red.png becomes
            // tex/red.png and lands in the tex folder below the data path.
            GetParentPath(root, first);
            for (const auto& file : *fileSet) {
                if (!file) continue;
                ZTString relative, destination, folder;
                MakeRelativePath(relative, *file, root);
                ResolveRelativePathInside(destination, relative, build.GetDataPath());
                // Both lists receive the path before the copy starts, so a copy that throws midway
                // is already recorded. The data files are also what registration is given below.
                build.GetCreatedFiles()->push_back(std::make_shared<ZTString>(destination));
                build.GetDataFiles()->push_back(std::make_shared<ZTString>(destination));
                GetParentPath(folder, destination);
                // A side file may sit in a subfolder that the package does not have yet.
                if (!PathExists(folder)) CreateFolderTree(folder);
                // A side file that cannot be copied throws: the catalog would list a file the package lacks.
                CopyFileByEvent(destination, *file);
            }
            if (!build.WriteThumbnail(DrawPicture(*picture))) return nullptr;
        }
        // Registration is an argument of Finish, so it has completed before Keep can be called.
        // The null stands where the layer builders pass their tone information.
        return Finish(build, RegisterMaterialPackage(manager, build.GetPackagePath(), build.GetDataFiles(),
                                                     build.GetThumbnailFiles(), nullptr, tags, OneText(tagText),
                                                     systemTags, build.GetUuid(), materialName,
                                                     ZTString(kMaterialKindText), category,
                                                     ZTString(kConvertedArchiveVersion),
                                                     ZTString(kConvertedTypeVersion), uploadable, notify));
    } catch (...) {
        // The build's undo takes the package away.
        return nullptr;
    }
}

// Chooses the thumbnail picture, then delegates the package with the system tag "3DItem" and no
// tag list. outPath is left untouched unless the answer is kBuildMade.
int32_t Build3DModelMaterial(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& baseFolder,
                             const RDSharedPathList& fileSet, const ZTString& picturePath, const ZTString& tagText,
                             const ZTString& name, int32_t writeOption, int32_t notify, ZTString& outPath) {
    try {
        auto picture = std::make_shared<ZTPiece>();
        if (!IsEmpty(picturePath) && PathExists(picturePath)) {
            // A picture file that exists but cannot be read fails the build; the framework's
            // picture is used only when the path is empty or leads to nothing.
            const auto image = ReadImageFile(picturePath, true, 33, true, 1, true, nullptr);
            if (!image) return kBuildFailed;
            *picture = ZTPiece(image);
        } else {
            GetResourcePiece(*picture, kModelPictureId, GetFrameworkResource());
        }
        // Covers both sources of the picture, so a missing resource or an empty image ends here,
        // before any package is begun.
        if (!picture->GetImage() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0) return kBuildFailed;
        const auto model = BuildFileMaterialPackage(manager, baseFolder, fileSet, name, ZTString("3dmodel"), picture,
                                                    kContentType3DModel, nullptr, tagText, OneText(ZTString("3DItem")),
                                                    writeOption, notify);
        if (!model) return kBuildFailed;
        model->GetPath(outPath);
        return kBuildMade;
    } catch (...) {
        // No picture: no material.
        return kBuildFailed;
    }
}

// Builds one layer material from the given layers, taking size, resolution and channel bytes from
// the canvas. A lone plain layer may be stored as a single image; every other selection is stored
// as layers.
int32_t BuildLayerMaterial(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& baseFolder,
                           const std::vector<std::shared_ptr<ZTLayer>>& layers, const std::shared_ptr<ZTCanvas>& canvas,
                           const ZTString& tagText, const ZTString& name, int32_t writeOption, int32_t pictureFlag,
                           int32_t notify, ZTString& outPath) {
    if (layers.empty() || !canvas) return kBuildFailed;
    RDPackageBuild build;
    try {
        if (!build.Begin(baseFolder)) return kBuildFailed;
        ZTString materialPath;
        build.MakeMaterialFilePath(materialPath, ZTString("layer"));

        // Must come before CreateLayerMaterialFromLayers and before the conversion to an image
        // layer, since both work from the pictures the layers hold.
        DrawLayerPictures(canvas);
        // A copy, because a converted layer may take the place of the original while the caller's
        // list stays as it was.
        std::vector<std::shared_ptr<ZTLayer>> list = layers;
        bool singleImage = false, converted = false;
        const auto& only = list.front();
        // Only a layer without children, mask or ruler qualifies as a single image. With two
        // layers, or one masked layer, both flags stay false and the fit becomes kFitLayers.
        if (list.size() == 1 && only && only->GetChildCount() == 0 && !only->GetMaskOffscreen() && !IsRulerLayer(only)) {
            if (IsResizableImageLayer(only)) {
                const auto area = canvas->GetSelectArea();
                // A selection with bounds keeps an image layer from being treated as a single
                // image; no selection area, or one without bounds, allows it.
                singleImage = !area || !area->HasBounds();
            } else if (only->TestTypeFlags(kLayerTypeRaster)) {
                // If the conversion gives nothing, the original layer stays in the list and is
                // stored in the ordinary way, so a null image is no failure.
                if (auto image = ConvertToImageLayer(canvas, only)) {
                    list = {image};
                    singleImage = converted = true;
                }
            }
        }
        const auto manager0 = canvas->GetLayerManager();
        SLayerMaterialSource source;
        source.layers = list;
        source.singleLayer = singleImage ? 1 : 0;
        source.rootFolder = manager0 ? manager0->GetRoot() : nullptr;
        source.width = canvas->GetWidthInPixels();
        source.height = canvas->GetHeightInPixels();
        source.resolution = canvas->GetResolution();
        source.colorKind = canvas->GetChannelBytes();
        const auto material = CreateLayerMaterialFromLayers(materialPath, kContentTypeLayer, source);
        if (!material) return kBuildFailed;
        if (!build.WriteThumbnail(MakeLayerMaterialPicture(material))) return kBuildFailed;
        // converted is tested first because a converted layer also has singleImage set; the other
        // way round kFitConverted could never be chosen.
        SetLayerMaterialFit(material, converted ? kFitConverted : singleImage ? kFitSingleImage : kFitLayers);

        SMaterialToneInfo tone;
        // Read from the finished material first, then overridden; reading afterwards would
        // overwrite the values set below. The structure goes to registration, not back into the
        // material.
        ReadMaterialToneInfo(tone, material);
        tone.superPosition = kContentTypeLayer;
        if (pictureFlag) tone.scaling = 0;
        material->SetName(name);
        material->SetContentType(kContentTypeLayer);
        material->MarkChanged();
        material->Save();

        auto names = std::make_shared<ZTTagNameList>();
        // Uses the working list, so a converted layer is tagged as the image layer it has become.
        MakeLayerMaterialTags(names, list);
        ZTString category;
        if (!CategoryOf(category, kContentTypeLayer)) return kBuildFailed;
        const auto model = Finish(build, RegisterMaterialPackage(
                                             manager, build.GetPackagePath(), build.GetDataFiles(),
                                             build.GetThumbnailFiles(), &tone, nullptr, OneText(tagText),
                                             TagNames(names), build.GetUuid(), name, ZTString(kMaterialKindText),
                                             category, ZTString(kConvertedArchiveVersion),
                                             ZTString(kConvertedTypeVersion), writeOption, notify));
        if (!model) return kBuildFailed;
        model->GetPath(outPath);
        // Comes last since it needs a registered model; its outcome does not change the answer.
        RefreshCategory(manager, model);
        return kBuildMade;
    } catch (...) {
        // The build's undo takes the package away.
        return kBuildFailed;
    }
}

// Classifies the root folder of the canvas to choose between page, layer and empty template, then
// stores the folder as a material. It answers kBuildSkipped for a canvas it leaves alone, which a
// caller must tell apart from kBuildFailed.
int32_t BuildTemplateMaterial(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& baseFolder,
                              const std::shared_ptr<ZTCanvas>& canvas, const ZTString& tagText, const ZTString& name,
                              int32_t writeOption, int32_t notify, ZTString& outPath) {
    const auto layerManager = canvas ? canvas->GetLayerManager() : nullptr;
    const auto root = layerManager ? layerManager->GetRoot() : nullptr;
    // Covers a null canvas, a missing layer manager and a missing root in one test, so the canvas
    // is known to exist from here on.
    if (!root) return kBuildFailed;
    auto cropFrame = GetCanvasCropFrame(canvas);
    if (cropFrame && cropFrame->TestFlags(kCropFrameEnabled)) return kBuildSkipped;
    // A crop frame that is not shown is left out of the material; null stands for no frame.
    if (!IsCanvasCropFrameShown(canvas)) cropFrame = nullptr;

    RDPackageBuild build;
    try {
        if (!build.Begin(baseFolder)) return kBuildFailed;
        ZTString materialPath;
        build.MakeMaterialFilePath(materialPath, ZTString("layer"));
        DrawLayerPictures(canvas);
        int32_t page = 0, empty = 0;
        ClassifyFolderForMaterial(root, page, empty);
        const int32_t contentType = page ? kContentTypePageTemplate : kContentTypeLayerTemplate;
        // Content goes along only for a layer template that is not empty. With page 0 and empty 1
        // the type is 171, withContent is false, and the system tags end with LayerTemplate and
        // EmptyTemplate; with page 1 the type is 170 and empty no longer matters.
        const bool withContent = !page && !empty;
        const auto material = CreateLayerMaterialFromFolder(materialPath, contentType, withContent, root, nullptr,
                                                            cropFrame, canvas->GetWidth(), canvas->GetHeight(),
                                                            canvas->GetResolution(), canvas->GetChannelBytes());
        if (!material) return kBuildFailed;
        if (!build.WriteThumbnail(MakeLayerMaterialPicture(material))) return kBuildFailed;
        ZTString materialName = name;
        if (IsEmpty(materialName))
            GetResourceString(materialName, page ? kPageTemplateNameId : kLayerTemplateNameId, GetFrameworkResource());
        material->SetName(materialName);
        material->MarkChanged();
        material->Save();

        std::vector<std::shared_ptr<ZTLayer>> children;
        // Only the root's direct children are passed for tagging; the root itself is not among
        // them.
        for (int32_t i = 0; i < root->GetChildCount(); ++i) children.push_back(root->GetChildAt(i));
        auto names = std::make_shared<ZTTagNameList>();
        MakeLayerMaterialTags(names, children);
        RDSharedPathList systemTags = TagNames(names);
        if (page) {
            systemTags->push_back(std::make_shared<ZTString>("PageTemplate"));
        } else {
            systemTags->push_back(std::make_shared<ZTString>("LayerTemplate"));
            if (empty) systemTags->push_back(std::make_shared<ZTString>("EmptyTemplate"));
        }
        ZTString category;
        if (!CategoryOf(category, contentType)) return kBuildFailed;
        SMaterialToneInfo tone;
        ReadMaterialToneInfo(tone, material);
        // Carries the template type, 170 or 171, into the registered tone information, as
        // BuildLayerMaterial does with its own content type.
        tone.superPosition = contentType;
        const auto model = Finish(build, RegisterMaterialPackage(
                                             manager, build.GetPackagePath(), build.GetDataFiles(),
                                             build.GetThumbnailFiles(), &tone, nullptr, OneText(tagText), systemTags,
                                             build.GetUuid(), materialName, ZTString(kMaterialKindText), category,
                                             ZTString(kConvertedArchiveVersion), ZTString(kConvertedTypeVersion),
                                             writeOption, notify));
        if (!model) return kBuildFailed;
        model->GetPath(outPath);
        return kBuildMade;
    } catch (...) {
        // The build's undo takes the package away.
        return kBuildFailed;
    }
}

} // namespace Zantor::Rhodane
