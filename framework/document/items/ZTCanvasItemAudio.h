#pragma once
// The sound of a document: an outside file by path, or a temporary file whose bytes the document keeps
// in the item's binary element.
#include <memory>

#include "framework/document/items/ZTCanvasItemBank.h"
#include "framework/document/items/ZTCanvasItemBase.h"

namespace Zantor {

class ZTCanvasItemAudio : public ZTCanvasItemBase {
public:
    static const char* const kExtensions[];  // null-terminated

    explicit ZTCanvasItemAudio(const ZTElementConstruction& construction);

    // An outside file becomes a temporary copy held inside; false when already inside or not copied.
    bool EmbedExternalFile() override;
    std::shared_ptr<ZTCanvasItemBase> Clone(const std::shared_ptr<ZTCanvasItemBank>& target,
                                            const std::shared_ptr<ZTCanvasItemBank>& source) override;
    bool WriteKindData(ZTDB& db, ZTDBTableRow& row, bool copy) override;
};

bool LoadAudioItem(const std::shared_ptr<ZTCanvasItemBank>& bank, ZTDB& db, ZTDBTable& table, ZTDBTableRow& row,
                   uint32_t mainId, const ZTString& kind, const ZTString& holdMethod, ZTCanvasItemList& out);

} // namespace Zantor
