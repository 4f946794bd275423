#include "framework/document/items/ZTCanvasItemMotion.h"

#include "framework/db/ZTDBTable.h"
#include "framework/document/items/ZTCanvasItemBinary.h"
#include "framework/document/items/ZTCanvasItemUnknown.h"

namespace Zantor {

namespace {

template <class T>
bool LoadInternalKindItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table,
                          ZTDBTableRow& row, uint32_t mainId, const ZTString& kind, const ZTString& holdMethod,
                          ZTCanvasItemList& out) {
    if (!ZTString::IsEqual(kind, ZTString(T::kKindName))) return false;
    auto item = MakeCanvasItem<T>(bank, mainId, true);
    if (!item) return false;
    if (ZTString::IsEqual(holdMethod, kInternalFilePathName))
        return LoadInternalFileItem(item, bank, db, table, row, mainId, kind, holdMethod, T::kExtensions, out);
    // An item given no data holds nothing to keep.
    if (ZTString::IsEqual(holdMethod, kHoldNoneName)) return true;
    // Held any other way, or its bytes not found: nothing such an item can use, so its row is kept as stored.
    return KeepUnusableItem(bank, db, table, row, mainId, kind, holdMethod, out);
}

} // namespace

const char* const ZTCanvasItemPose::kExtensions[] = {"pep", "pose", nullptr};
const char* const ZTCanvasItemMotion::kExtensions[] = {"cmt", "cmtc", "bvh", "lam", "vmd", "s2a", nullptr};

bool LoadInternalFileItem(const std::shared_ptr<ZTCanvasItemBase>& item, const std::shared_ptr<ZTCanvasItemBank>& bank,
                          ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, uint32_t mainId, const ZTString& kind,
                          const ZTString& holdMethod, const char* const* kindExtensions, ZTCanvasItemList& out) {
    ZTString extension;
    uint32_t binaryIndex = 0;
    row.GetValue(kItemFileExtensionColumn, &extension);
    row.GetValue(kItemBinaryIndexColumn, ZTDBRecvVariant::Link(&binaryIndex));
    item->ReadUnknownParameters(db, table, row, false);
    if (!item->LoadBinaryData(db, binaryIndex, StoredItemExtension(extension, kindExtensions)))
        return KeepUnusableItem(bank, db, table, row, mainId, kind, holdMethod, out);
    out.push_back(item);
    return true;
}

bool IsFileHoldMethod(const ZTString& holdMethod) {
    return ZTString::IsEqual(holdMethod, kInternalFilePathName) || ZTString::IsEqual(holdMethod, kExternalFilePathName) ||
           ZTString::IsEqual(holdMethod, kHoldNoneName);
}

bool WriteInternalFileKindData(ZTCanvasItemBase& item, ZTDB& db, ZTDBTableRow& row, bool copy) {
    if (!item.KeepsStoredExtension(copy)) row.SetValue(kItemFileExtensionColumn, ZTDBVariant(item.GetFileExtension()));
    if (auto binary = item.GetBinaryElement()) row.SetValue(kItemBinaryIndexColumn, ZTDBVariant(binary->GetMainId()));
    row.WriteValues();
    return item.WriteBinaryData(db, copy);
}

bool LoadPoseItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                  uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out) {
    return LoadInternalKindItem<ZTCanvasItemPose>(bank, db, table, row, mainId, kind, holdMethod, out);
}

bool LoadMotionItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                    uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out) {
    return LoadInternalKindItem<ZTCanvasItemMotion>(bank, db, table, row, mainId, kind, holdMethod, out);
}

} // namespace Zantor
