#pragma once
// Poses and motions: their files are always kept inside the document, in the item's binary element, and
// held while it is open as temporary files. The reading and writing of a file held inside, which every kind
// that can hold one shares.
#include <memory>

#include "framework/document/items/ZTCanvasItemBank.h"
#include "framework/document/items/ZTCanvasItemBase.h"

namespace Zantor {

// Writes "ItemFileExtension" and "ItemBinaryMainIndex", then the file's bytes into the binary element;
// true only when the bytes were stored.
bool WriteInternalFileKindData(ZTCanvasItemBase& item, ZTDB& db, ZTDBTableRow& row, bool copy);
// The row of an item held inside: the item takes the stored bytes as a temporary file (named with the
// stored extension, else the kind's first) and is appended; a row whose bytes are not found or cannot be
// copied out is kept as an unusable item. True: the row is taken.
bool LoadInternalFileItem(const std::shared_ptr<ZTCanvasItemBase>& item, const std::shared_ptr<ZTCanvasItemBank>& bank,
                          ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, uint32_t mainId, const ZTString& kind,
                          const ZTString& holdMethod, const char* const* kindExtensions, ZTCanvasItemList& out);
// A file is held inside, outside or not yet: a row that says none of these holds nothing a kind that holds
// files can use.
bool IsFileHoldMethod(const ZTString& holdMethod);

template <class T>
class ZTCanvasItemInternalFileKind : public ZTCanvasItemBase {
public:
    explicit ZTCanvasItemInternalFileKind(const ZTElementConstruction& construction)
        : ZTCanvasItemBase(construction, ZTString(T::kKindName)) {}

    std::shared_ptr<ZTCanvasItemBase> Clone(const std::shared_ptr<ZTCanvasItemBank>& target,
                                            const std::shared_ptr<ZTCanvasItemBank>&) override {
        auto item = MakeCanvasItem<T>(target, 0, false);
        CopyTo(item);
        return item;
    }
    bool WriteKindData(ZTDB& db, ZTDBTableRow& row, bool copy) override {
        return WriteInternalFileKindData(*this, db, row, copy);
    }
};

class ZTCanvasItemPose : public ZTCanvasItemInternalFileKind<ZTCanvasItemPose> {
public:
    static constexpr const char* kKindName = "Pose";
    static const char* const kExtensions[];
    using ZTCanvasItemInternalFileKind::ZTCanvasItemInternalFileKind;
};

class ZTCanvasItemMotion : public ZTCanvasItemInternalFileKind<ZTCanvasItemMotion> {
public:
    static constexpr const char* kKindName = "Motion";
    static const char* const kExtensions[];
    using ZTCanvasItemInternalFileKind::ZTCanvasItemInternalFileKind;
};

// Take every row of their kind; only a row held "InternalFilePath" gives an item.
bool LoadPoseItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                  uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out);
bool LoadMotionItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                    uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out);

} // namespace Zantor
