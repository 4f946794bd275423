#include "hub/import/RDMaterialPackage.h"

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/material/ZTLayerMaterialUtility.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ThumbnailImage.h"
#include "framework/library/jobs/ZTPackageUpdateStage.h"
#include "framework/library/material/MaterialToneParameters.h"
#include "framework/library/material/ZTKanaComposition.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"

namespace Zantor::Rhodane {

namespace {

constexpr int32_t kFullLoadLevel = 3;
constexpr int32_t kMaterialCatalogKind = 0;
constexpr int32_t kDataReferences = 0;
constexpr int32_t kThumbnailReferences = 1;

RDSharedPathList RelativeTo(const RDSharedPathList& paths, const ZTString& folder) {
    auto out = std::make_shared<ZTStringList>();
    if (!paths) return out;
    for (const auto& path : *paths) {
        ZTString relative;
        if (path) MakeRelativePath(relative, *path, folder);
        out->push_back(std::make_shared<ZTString>(relative));
    }
    return out;
}

void AppendTexts(ZTSharedTextList& into, const RDSharedPathList& from) {
    if (!from) return;
    if (!into) into = std::make_shared<ZTStringList>();
    for (const auto& text : *from)
        if (text) into->push_back(std::make_shared<ZTString>(*text));
}

void CopyToneInfo(SCatalogInfo& info, const SMaterialToneInfo& tone) {
    info.scaling = tone.scaling;
    info.isTiling = tone.isTiling;
    info.howTiling = tone.howTiling;
    info.directionTiling = tone.directionTiling;
    info.superPosition = tone.superPosition;
    info.tone = tone.tone;
    info.toneLines = tone.toneLines;
    info.concentrationType = tone.concentrationType;
    info.concentration = tone.concentration;
    info.toneKind = tone.toneKind;
    info.toneAngle = tone.toneAngle;
    info.noizeSize = tone.noizeSize;
    info.noizeCoefficient = tone.noizeCoefficient;
    info.useLayerColor = tone.useLayerColor;
    info.mainColorRed = tone.mainColorRed;
    info.mainColorGreen = tone.mainColorGreen;
    info.mainColorBlue = tone.mainColorBlue;
    info.subColorRed = tone.subColorRed;
    info.subColorGreen = tone.subColorGreen;
    info.subColorBlue = tone.subColorBlue;
    info.isChangeThumbnail = tone.isChangeThumbnail;
    info.isChangeTitle = tone.isChangeTitle;
}

void ReadLayerColours(SMaterialToneInfo& out, const std::shared_ptr<ZTMaterial>& material) {
    const auto layer = GetLayerMaterialTopLayer(material);
    if (!layer) return;
    uint32_t enabled = 0;
    if (layer->GetParameterUInt(LayerParam::kDrawColorEnable, enabled)) out.useLayerColor = enabled != 0 ? 1 : 0;
    ZTRGBColor colour;
    if (layer->GetParameterColor(LayerParam::kDrawColorMain, colour)) {
        out.mainColorRed = colour.GetRed();
        out.mainColorGreen = colour.GetGreen();
        out.mainColorBlue = colour.GetBlue();
    }
    if (layer->GetParameterColor(LayerParam::kDrawColorSub, colour)) {
        out.subColorRed = colour.GetRed();
        out.subColorGreen = colour.GetGreen();
        out.subColorBlue = colour.GetBlue();
    }
}

} // namespace

int32_t CreatePackageFolders(const ZTUuid& uuid, ZTString& packagePath, ZTString& dataPath, ZTString& thumbnailPath,
                             const RDSharedPathList&, const ZTString& baseFolder) {
    try {
        ZTString name;
        uuid.ToString(name);
        packagePath = baseFolder;
        AppendPath(packagePath, name);
        dataPath = packagePath;
        AppendPath(dataPath, ZTString("data"));
        thumbnailPath = packagePath;
        AppendPath(thumbnailPath, ZTString("thumbnail"));
        for (const ZTString* folder : {&packagePath, &dataPath, &thumbnailPath})
            if (!PathExists(*folder)) CreateFolder(*folder);
        return 1;
    } catch (...) {
        // A folder that cannot be made ends the build before anything is written.
        return 0;
    }
}

void ReadMaterialToneInfo(SMaterialToneInfo& out, const std::shared_ptr<ZTMaterial>& material) {
    out = SMaterialToneInfo();
    if (!material) return;
    const int32_t level = material->GetLoadLevel();
    const bool raised = level != kFullLoadLevel;
    if (raised) material->Load(kFullLoadLevel);
    const auto restore = [&] {
        if (raised) material->Unload(level);
    };
    try {
        out.scaling = GetLayerMaterialFit(material);
        out.isTiling = int32_t(GetUseTiling(material));
        out.howTiling = GetTilingPattern(material);
        out.directionTiling = GetTilingDirection(material);
        out.superPosition = material->GetContentType();
        out.tone = int32_t(GetUseTone(material));
        out.toneLines = GetToneLine(material);
        out.concentrationType = GetToneDensityType(material);
        out.concentration = GetToneDensity(material);
        out.toneKind = GetToneScreeningType(material);
        out.toneAngle = GetToneAngle(material);
        out.noizeSize = GetToneNoiseSize(material);
        out.noizeCoefficient = GetToneNoiseDW(material);
        ReadLayerColours(out, material);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

std::shared_ptr<ZTMaterialModel> RegisterMaterialPackage(
    const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& packagePath, const RDSharedPathList& dataFiles,
    const RDSharedPathList& thumbnailFiles, const SMaterialToneInfo* tone, const RDSharedPathList& tags, const RDSharedPathList& folderTags,
    const RDSharedPathList& systemTags, const ZTString& uuid, const ZTString& name, const ZTString& kindText,
    const ZTString& category, const ZTString& archiveVersion, const ZTString& typeVersion, int32_t uploadable,
    int32_t notify) {
    if (!manager) return nullptr;
    ZTCatalogData catalog;
    if (!catalog.CreateCatalog(packagePath, uuid, kMaterialCatalogKind, name, archiveVersion)) return nullptr;
    Q4TCatalogGroup* group = catalog.AddGroup(nullptr, ZTString(), kindText, false);
    if (!group) return nullptr;
    Q4TCatalogItem* item = catalog.AddItem(group, name, category, true);
    if (!item) return nullptr;
    const RDSharedPathList relativeData = RelativeTo(dataFiles, packagePath);
    if (!catalog.SetFileRefs(item, kDataReferences, relativeData, 0)) return nullptr;
    if (!catalog.SetFileRefs(item, kThumbnailReferences, RelativeTo(thumbnailFiles, packagePath), 0)) return nullptr;
    if (!PackListedFiles(relativeData, packagePath)) return nullptr;

    SCatalogInfo info;
    if (!InitCatalogInfo(info)) return nullptr;
    ZTString key;
    GetElementUuid(key, item);
    if (!catalog.ReadCatalogInfo(info, key)) return nullptr;
    if (tone) CopyToneInfo(info, *tone);
    info.uploadable = uploadable;
    AppendTexts(info.tags, tags);
    AppendTexts(info.folderTags, folderTags);
    AppendTexts(info.systemTags, systemTags);
    info.typeVersion = std::make_shared<ZTString>(typeVersion);
    // The material lists leave out rows without a kind: the builder's category stands until a refresh.
    if (!info.materialKind || IsEmpty(*info.materialKind)) info.materialKind = std::make_shared<ZTString>(category);
    if (!catalog.WriteCatalogInfo(info, key) || !catalog.SavePacked()) return nullptr;
    return manager->AddMaterial(packagePath, info, 1, 0, 0, 1, 0, 0, notify);
}

RDPackageBuild::RDPackageBuild()
    : m_created(std::make_shared<ZTStringList>()), m_dataFiles(std::make_shared<ZTStringList>()),
      m_thumbnailFiles(std::make_shared<ZTStringList>()) {}

RDPackageBuild::~RDPackageBuild() {
    if (m_begun && !m_kept) Undo();
}

bool RDPackageBuild::Begin(const ZTString& baseFolder) {
    try {
        if (!PathExists(baseFolder)) CreateFolderTree(baseFolder);
    } catch (...) {
        // No base folder, no package.
        return false;
    }
    const ZTUuid uuid;
    uuid.ToString(m_uuid);
    if (!CreatePackageFolders(uuid, m_packagePath, m_dataPath, m_thumbnailPath, m_created, baseFolder)) {
        // The folders made before the failing one are this build's too.
        if (!IsEmpty(m_packagePath) && PathExists(m_packagePath)) ZTPackageUpdateStage::RemoveTree(m_packagePath);
        return false;
    }
    m_begun = true;
    return true;
}

void RDPackageBuild::MakeMaterialFilePath(ZTString& out, const ZTString& extension) {
    out = m_dataPath;
    AppendPath(out, ZTString("material"));
    AppendExtension(out, extension);
    // A fresh package's "data" is empty: the plain name is free unless something was put there first.
    if (PathExists(out)) MakeUniquePath(out, m_dataPath, ZTString("material"), extension);
    m_created->push_back(std::make_shared<ZTString>(out));
    m_dataFiles->push_back(std::make_shared<ZTString>(out));
}

bool RDPackageBuild::WriteThumbnail(const std::shared_ptr<ZTVOffscreen>& image) {
    ZTString path = m_thumbnailPath;
    AppendPath(path, ZTString("thumbnail.png"));
    if (!WriteThumbnailImage(path, kPackageThumbnailWidth, kPackageThumbnailHeight, image)) return false;
    m_created->push_back(std::make_shared<ZTString>(path));
    m_thumbnailFiles->push_back(std::make_shared<ZTString>(path));
    return true;
}

void RDPackageBuild::Undo() {
    m_kept = true;
    try {
        DeleteExistingFiles(m_created);
    } catch (...) {
        // The folder's removal below takes what a failed deletion left.
    }
    // The package folder is this build's own (a fresh uuid): the catalog documents and markers a failed
    // registration left go with it.
    if (!IsEmpty(m_packagePath)) ZTPackageUpdateStage::RemoveTree(m_packagePath);
}

} // namespace Zantor::Rhodane
