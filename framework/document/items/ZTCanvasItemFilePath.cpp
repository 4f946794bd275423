#include "framework/document/items/ZTCanvasItemFilePath.h"

#include "framework/db/ZTDBTable.h"
#include "framework/document/items/ZTCanvasItemMotion.h"
#include "framework/document/items/ZTCanvasItemUnknown.h"

namespace Zantor {

namespace {


template <class T>
bool LoadFilePathItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                      uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out) {
    if (!ZTString::IsEqual(kind, ZTString(T::kKindName))) return false;
    auto item = MakeCanvasItem<T>(bank, mainId, true);
    if (!item) return false;
    if (!IsFileHoldMethod(holdMethod)) return KeepUnusableItem(bank, db, table, row, mainId, kind, holdMethod, out);
    if (ZTString::IsEqual(holdMethod, kInternalFilePathName))
        return LoadInternalFileItem(item, bank, db, table, row, mainId, kind, holdMethod, T::kExtensions, out);
    ZTData path;
    int32_t pathType = 0;
    row.GetValue(kItemExternalPathColumn, &path);
    row.GetValue(kItemExternalPathTypeColumn, &pathType);
    item->ReadUnknownParameters(db, table, row, false);
    item->SetExternalFilePath(item->ResolveStoredPath(path, pathType));
    out.push_back(item);
    return true;
}

} // namespace

const char* const ZTCanvasItemMovie::kExtensions[] = {"avi", "mov", "mp4", nullptr};
const char* const ZTCanvasItemImage::kExtensions[] = {"png", "jpg", "jpeg", "tif", "tiff", "bmp", "tga", "psd", "psb", nullptr};
const char* const ZTCanvasItemQuilProject::kExtensions[] = {nullptr};

bool ZTCanvasItemFilePath::WriteKindData(ZTDB& db, ZTDBTableRow& row, bool copy) {
    if (GetHoldMethod() == kHoldInternalFilePath) return WriteInternalFileKindData(*this, db, row, copy);
    row.SetValue(kItemFileExtensionColumn, ZTDBVariant(GetFileExtension()));
    QueueExternalPathForSave(row);
    row.WriteValues();
    return true;
}

bool LoadMovieItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                   uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out) {
    return LoadFilePathItem<ZTCanvasItemMovie>(bank, db, table, row, mainId, kind, holdMethod, out);
}

bool LoadImageItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                   uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out) {
    return LoadFilePathItem<ZTCanvasItemImage>(bank, db, table, row, mainId, kind, holdMethod, out);
}

bool LoadQuilProjectItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table,
                         ZTDBTableRow& row, uint32_t mainId, const ZTString& kind, const ZTString& holdMethod,
                         ZTCanvasItemList& out) {
    return LoadFilePathItem<ZTCanvasItemQuilProject>(bank, db, table, row, mainId, kind, holdMethod, out);
}

} // namespace Zantor
