#pragma once
// The material packages an import makes: a folder named by a fresh uuid below a drawn base folder, holding "data"
// with the material's files and "thumbnail" with "thumbnail.png", and the catalog that describes it, registered
// with the material manager. A build that cannot be finished takes its package away whole, so that nothing
// half-imported remains.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTMaterial;
class ZTMaterialManager;
class ZTMaterialModel;
class ZTUuid;
class ZTVOffscreen;
} // namespace Zantor

namespace Zantor::Rhodane {

using RDSharedPathList = std::shared_ptr<ZTStringList>;

inline constexpr char kConvertedArchiveVersion[] = "2.0.8";
inline constexpr char kConvertedTypeVersion[] = "1.0.1";
inline constexpr char kMaterialKindText[] = "material";
// The box every package thumbnail is fitted into.
inline constexpr int32_t kPackageThumbnailWidth = 300;
inline constexpr int32_t kPackageThumbnailHeight = 300;

// Member for member the tone block of the catalog record.
struct SMaterialToneInfo {
    int32_t scaling = 0;
    int32_t isTiling = 0;
    int32_t howTiling = 0;
    int32_t directionTiling = 0;
    int32_t superPosition = 0;
    int32_t tone = 0;
    double toneLines = 0.0;
    int32_t concentrationType = 0;
    double concentration = 0.0;
    int32_t toneKind = 0;
    double toneAngle = 0.0;
    double noizeSize = 0.0;
    double noizeCoefficient = 0.0;
    int32_t useLayerColor = 0;
    int32_t mainColorRed = 0, mainColorGreen = 0, mainColorBlue = 0;
    int32_t subColorRed = -1, subColorGreen = -1, subColorBlue = -1;
    int32_t isChangeThumbnail = 0;
    int32_t isChangeTitle = 0;
    int32_t last = 0;
};

// The three folders, each made when missing (the base must exist); 1, or 0 when one cannot be made. Folders are
// never put on created.
int32_t CreatePackageFolders(const ZTUuid& uuid, ZTString& packagePath, ZTString& dataPath, ZTString& thumbnailPath,
                             const RDSharedPathList& created, const ZTString& baseFolder);
// Raises the material to load level 3 for the layer reads and puts it back, also when a read throws.
void ReadMaterialToneInfo(SMaterialToneInfo& out, const std::shared_ptr<ZTMaterial>& material);

// Writes the package's catalog (archive version, one group of kindText, one item of the category with the data
// and thumbnail files, the lists and the tone block), packs the data files, and registers the package as a
// locally made material. Empty on any failure.
std::shared_ptr<ZTMaterialModel> RegisterMaterialPackage(
    const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& packagePath, const RDSharedPathList& dataFiles,
    const RDSharedPathList& thumbnailFiles, const SMaterialToneInfo* tone, const RDSharedPathList& tags, const RDSharedPathList& folderTags,
    const RDSharedPathList& systemTags, const ZTString& uuid, const ZTString& name, const ZTString& kindText,
    const ZTString& category, const ZTString& archiveVersion, const ZTString& typeVersion, int32_t uploadable,
    int32_t notify);

// One build of a package: its folders, its lists of created, data and thumbnail files, and the undo.
class RDPackageBuild {
public:
    RDPackageBuild();
    // Undoes an unfinished build.
    ~RDPackageBuild();
    RDPackageBuild(const RDPackageBuild&) = delete;
    RDPackageBuild& operator=(const RDPackageBuild&) = delete;

    // The base folder (made when missing), a fresh uuid and the package folders; false when they cannot be made.
    bool Begin(const ZTString& baseFolder);
    // "material.<extension>" in "data", put on the created and data lists.
    void MakeMaterialFilePath(ZTString& out, const ZTString& extension);
    // "thumbnail.png" fitted into the box; false when it cannot be written.
    bool WriteThumbnail(const std::shared_ptr<ZTVOffscreen>& image);
    // The created files, last first, and the package folder with whatever it holds.
    void Undo();
    // The build is finished: nothing is undone any more.
    void Keep() { m_kept = true; }

    const ZTString& GetPackagePath() const { return m_packagePath; }
    const ZTString& GetDataPath() const { return m_dataPath; }
    const ZTString& GetUuid() const { return m_uuid; }
    const RDSharedPathList& GetCreatedFiles() const { return m_created; }
    const RDSharedPathList& GetDataFiles() const { return m_dataFiles; }
    const RDSharedPathList& GetThumbnailFiles() const { return m_thumbnailFiles; }

private:
    ZTString m_packagePath, m_dataPath, m_thumbnailPath, m_uuid;
    RDSharedPathList m_created, m_dataFiles, m_thumbnailFiles;
    bool m_begun = false;
    bool m_kept = false;
};

} // namespace Zantor::Rhodane
