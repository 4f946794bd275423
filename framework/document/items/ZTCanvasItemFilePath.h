#pragma once
// The kinds that name a file of the user's outside the document by its path, or hold one inside it as
// a sound does: movies, images and other projects.
#include <memory>

#include "framework/document/items/ZTCanvasItemBank.h"
#include "framework/document/items/ZTCanvasItemBase.h"

namespace Zantor {

class ZTCanvasItemFilePath : public ZTCanvasItemBase {
public:
    using ZTCanvasItemBase::ZTCanvasItemBase;

    // The outside path; empty unless the item holds one.
    virtual ZTString GetFilePath() const = 0;
    bool WriteKindData(ZTDB& db, ZTDBTableRow& row, bool copy) override;
};

// One leaf per kind name; T is the class, Name its kind name.
template <class T>
class ZTCanvasItemFilePathKind : public ZTCanvasItemFilePath {
public:
    explicit ZTCanvasItemFilePathKind(const ZTElementConstruction& construction)
        : ZTCanvasItemFilePath(construction, ZTString(T::kKindName)) {}

    ZTString GetFilePath() const override {
        ZTString path;
        GetExternalFilePath(path);
        return path;
    }
    std::shared_ptr<ZTCanvasItemBase> Clone(const std::shared_ptr<ZTCanvasItemBank>& target,
                                            const std::shared_ptr<ZTCanvasItemBank>&) override {
        auto item = MakeCanvasItem<T>(target, 0, false);
        CopyTo(item);
        return item;
    }
};

class ZTCanvasItemMovie : public ZTCanvasItemFilePathKind<ZTCanvasItemMovie> {
public:
    static constexpr const char* kKindName = "Movie";
    static const char* const kExtensions[];
    using ZTCanvasItemFilePathKind::ZTCanvasItemFilePathKind;
};

class ZTCanvasItemImage : public ZTCanvasItemFilePathKind<ZTCanvasItemImage> {
public:
    static constexpr const char* kKindName = "Image";
    static const char* const kExtensions[];
    using ZTCanvasItemFilePathKind::ZTCanvasItemFilePathKind;
};

class ZTCanvasItemQuilProject : public ZTCanvasItemFilePathKind<ZTCanvasItemQuilProject> {
public:
    static constexpr const char* kKindName = "QuilProject";
    static const char* const kExtensions[];  // none: a stored extension or none names its work file
    using ZTCanvasItemFilePathKind::ZTCanvasItemFilePathKind;
};

bool LoadMovieItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                   uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out);
bool LoadImageItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                   uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out);
bool LoadQuilProjectItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table,
                         ZTDBTableRow& row, uint32_t mainId, const ZTString& kind, const ZTString& holdMethod,
                         ZTCanvasItemList& out);

} // namespace Zantor
