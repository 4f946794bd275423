/*
 * Embeds, clones, writes and loads sound items, with the hold method deciding which columns carry
 * the file. An item held inside stores the index of its binary element, while one held by outside
 * path stores the path and its type. Loading checks the kind before the hold method and hands rows
 * held inside to the loader shared for such files.
 */
#include "framework/document/items/ZTCanvasItemAudio.h"

#include "framework/db/ZTDBTable.h"
#include "framework/document/items/ZTCanvasItemBinary.h"
#include "framework/document/items/ZTCanvasItemMotion.h"
#include "framework/document/items/ZTCanvasItemUnknown.h"
#include "framework/foundation/ZTFilePath.h"

namespace Zantor {

namespace {
const ZTString kAudio("Audio");
} // namespace

const char* const ZTCanvasItemAudio::kExtensions[] = {"wav", "mp3", "ogg", nullptr};

ZTCanvasItemAudio::ZTCanvasItemAudio(const ZTElementConstruction& construction)
    : ZTCanvasItemBase(construction, kAudio) {}

// The holder is switched last, so a missing file or a failed copy leaves the item on its outside
// path.
bool ZTCanvasItemAudio::EmbedExternalFile() {
    if (GetHoldMethod() != kHoldExternalFilePath) return false;
    ZTString path, copy;
    if (!GetExternalFilePath(path) || path.GetLength() == 0 || !PathExists(path)) return false;
    if (!CopyToTempFile(path, ZTString(), copy)) return false;
    m_holder.SetInternalFilePath(copy);
    return true;
}

std::shared_ptr<ZTCanvasItemBase> ZTCanvasItemAudio::Clone(const std::shared_ptr<ZTCanvasItemBank>& target,
                                                           const std::shared_ptr<ZTCanvasItemBank>&) {
    auto item = MakeCanvasItem<ZTCanvasItemAudio>(target, 0, false);
    CopyTo(item);
    return item;
}

bool ZTCanvasItemAudio::WriteKindData(ZTDB& db, ZTDBTableRow& row, bool copy) {
    if (!KeepsStoredExtension(copy)) row.SetValue(kItemFileExtensionColumn, ZTDBVariant(GetFileExtension()));
    const bool internal = GetHoldMethod() == kHoldInternalFilePath;
    auto binary = internal ? GetBinaryElement() : nullptr;
    if (binary) row.SetValue(kItemBinaryIndexColumn, ZTDBVariant(binary->GetMainId()));
    else row.SetValue(kItemBinaryIndexColumn, ZTDBVariant());
    // An item held inside skips the queue call and clears both path columns, so a row that stored
    // an outside path before embedding does not keep it beside the binary index.
    if (internal || !QueueExternalPathForSave(row)) {
        row.SetValue(kItemExternalPathColumn, ZTDBVariant());
        row.SetValue(kItemExternalPathTypeColumn, ZTDBVariant());
    }
    row.WriteValues();
    return internal ? WriteBinaryData(db, copy) : true;
}

bool LoadAudioItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                   uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out) {
    // False sends the row on to the bank's next loader, and true ends its search.
    if (!ZTString::IsEqual(kind, kAudio)) return false;
    auto item = MakeCanvasItem<ZTCanvasItemAudio>(bank, mainId, true);
    if (!item) return false;
    ZTString extension;
    ZTData path;
    int32_t pathType = 0;
    if (!IsFileHoldMethod(holdMethod)) return KeepUnusableItem(bank, db, table, row, mainId, kind, holdMethod, out);
    if (ZTString::IsEqual(holdMethod, kInternalFilePathName))
        return LoadInternalFileItem(item, bank, db, table, row, mainId, kind, holdMethod, ZTCanvasItemAudio::kExtensions,
                                    out);
    row.GetValue(kItemFileExtensionColumn, &extension);
    row.GetValue(kItemExternalPathColumn, &path);
    row.GetValue(kItemExternalPathTypeColumn, &pathType);
    item->ReadUnknownParameters(db, table, row, false);
    item->SetExternalFilePath(item->ResolveStoredPath(path, pathType));
    // The bank sets caption, thumbnail and registered flag on whatever is in this list afterwards,
    // so they are not read here.
    out.push_back(item);
    return true;
}

} // namespace Zantor
