#pragma once
// The material converters of the earlier products: the walk over a source folder that identifies every candidate
// file, decides whether it is convertible and writes it as a material of the material library, under a folder tag
// named after the folders between the source folder and the file. Answers: 1 done, 3 done with something
// skipped, 2 cancelled, 0 failed.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "hub/import/RDMaterialInfoReader.h"
#include "hub/import/SMaterialConvertInfo.h"

namespace Zantor {
class ZTLayer;
class ZTLayerManager;
class ZTMaterialManager;
class ZTProgress;
} // namespace Zantor

namespace Zantor::Rhodane {

using RDConstStringList = std::vector<std::shared_ptr<const ZTString>>;
using RDConstStringListPtr = std::shared_ptr<RDConstStringList>;
using RDLayerList = std::vector<std::shared_ptr<ZTLayer>>;

enum EMaterialConvertAnswer : int32_t {
    kConvertFailed = 0,
    kConvertDone = 1,
    kConvertCancelled = 2,
    kConvertSkipped = 3,
};

class RDMaterialConvert {
public:
    RDMaterialConvert() = default;
    virtual ~RDMaterialConvert();
    RDMaterialConvert(const RDMaterialConvert&) = delete;
    RDMaterialConvert& operator=(const RDMaterialConvert&) = delete;

    virtual int32_t ReadMaterialInfo(SMaterialConvertInfo& info, const ZTString& path);
    virtual bool IsConvertible(const SMaterialConvertInfo& info);
    virtual int32_t ConvertMaterial(const std::shared_ptr<ZTMaterialManager>& manager,
                                    const std::shared_ptr<void>& reserved, const SMaterialConvertInfo& info,
                                    const ZTString& sourcePath, const ZTString& tagText, int32_t writeOption);

    int32_t GetHandledCount() const { return m_handled; }

protected:
    int32_t m_handled = 0;
};

class RDVandrelMaterialConvert : public RDMaterialConvert {
public:
    int32_t ReadMaterialInfo(SMaterialConvertInfo& info, const ZTString& path) override;
    bool IsConvertible(const SMaterialConvertInfo& info) override;
    int32_t ConvertMaterial(const std::shared_ptr<ZTMaterialManager>& manager, const std::shared_ptr<void>& reserved,
                            const SMaterialConvertInfo& info, const ZTString& sourcePath, const ZTString& tagText,
                            int32_t writeOption) override;

    virtual int32_t Convert(const std::shared_ptr<ZTMaterialManager>& manager, const std::shared_ptr<void>& reserved,
                            const ZTString& sourceFolder, const RDConstStringListPtr& tagPath,
                            const RDConstStringListPtr& filter, int32_t matchWholeNames, int32_t tagFlag,
                            int32_t onePerFolder, int32_t writeOption, int32_t registerFolderTags,
                            const std::shared_ptr<ZTProgress>& progress);

    // Empty pointers when a list cannot be made.
    virtual RDConstStringListPtr GetToneTagPath();
    virtual RDConstStringListPtr GetMaterialTagPath();
    virtual RDConstStringListPtr GetPageTagPath();
    virtual RDConstStringListPtr GetQuilvaneMaterialTagPath();
    virtual RDConstStringListPtr GetToneExtensions();
    virtual RDConstStringListPtr GetMaterialInfoNames();
    virtual RDConstStringListPtr GetFileMaterialExtensions();
    virtual RDConstStringListPtr GetPageExtensions();
    virtual int32_t FirstFixedFlag() { return 0; }
    virtual int32_t SecondFixedFlag() { return 1; }
    virtual int32_t ThirdFixedFlag() { return 0; }
    virtual int32_t FourthFixedFlag() { return 0; }
    virtual uint32_t GetNameId() { return 0; }

    // The tree from layer down, in pre-order, layer first.
    static void CollectLayers(RDLayerList& list, const std::shared_ptr<ZTLayer>& layer);
    // The layers below the root that make a material: not the root, no selection, filter or monochrome fill
    // layers, none below a folder selected in the hierarchy.
    static void CollectContentLayers(RDLayerList& list, const std::shared_ptr<ZTLayerManager>& manager);
    // The hidden marker beside a converted source, holding text as UTF-8; every failure is swallowed.
    static void WritePreConversionFile(const ZTString& sourcePath, const ZTString& text, int32_t perFile);

    // The candidate rule of the count and the walk, and the tag text of a file; public for their tests.
    static bool IsCandidateFile(const ZTString& path, const RDConstStringList* filter, int32_t matchWholeNames);
    static bool IsEnteredFolder(const ZTString& path);
    static void MakeTagText(ZTString& out, const RDConstStringList* tagPath, const ZTString& filePath,
                            const ZTString& root, int32_t onePerFolder);

protected:
    int32_t RunConversion(const std::shared_ptr<ZTMaterialManager>& manager, const std::shared_ptr<void>& reserved,
                          const RDConstStringListPtr& tagPath, const ZTString& folder, const ZTString& root,
                          const RDConstStringListPtr& filter, int32_t matchWholeNames, int32_t onePerFolder,
                          int32_t writeOption, const std::shared_ptr<ZTProgress>& progress);
    // Both walks pass over links (a link may lead back into the source or out of it) and enter folders only
    // as deep as a folder tag can go; depth is the folder's below the walk's start.
    int32_t CountSourceFiles(int32_t& count, const ZTString& folder, const RDConstStringList* filter,
                             int32_t matchWholeNames, int32_t onePerFolder, const std::shared_ptr<ZTProgress>& progress,
                             int32_t depth = 0);
    int32_t ConvertFolder(const std::shared_ptr<ZTMaterialManager>& manager, const std::shared_ptr<void>& reserved,
                          const RDConstStringListPtr& tagPath, const ZTString& folder, const ZTString& root,
                          const RDConstStringList* filter, int32_t matchWholeNames, int32_t onePerFolder,
                          int32_t writeOption, const std::shared_ptr<ZTProgress>& progress, int32_t depth = 0);
    // [converter name] followed by the framework string of tagId, or [converter name] alone for 0.
    RDConstStringListPtr MakeTagPath(uint32_t tagId);

    RDChunkReader m_chunks;
};

class RDTAMaterialConvert : public RDVandrelMaterialConvert {
public:
    uint32_t GetNameId() override { return 0x180086; }
};

class RDMO4MaterialConvert : public RDVandrelMaterialConvert {
public:
    uint32_t GetNameId() override { return 0x180087; }
};

class RDMO3MaterialConvert : public RDVandrelMaterialConvert {
public:
    uint32_t GetNameId() override { return 0x180088; }
};

class RDToneCollectionConvert : public RDVandrelMaterialConvert {
public:
    uint32_t GetNameId() override { return 0x180089; }
    RDConstStringListPtr GetToneTagPath() override;
};

class RD3DCollectionConvert : public RDVandrelMaterialConvert {
public:
    uint32_t GetNameId() override { return 0x18008A; }
    RDConstStringListPtr GetMaterialTagPath() override;
    RDConstStringListPtr GetFileMaterialExtensions() override;
};

} // namespace Zantor::Rhodane
