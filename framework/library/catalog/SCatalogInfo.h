#pragma once
// The facts of one package as one flat record: what the catalog element, the selected group or item, the
// info list and the hub-data document say about it. Copying the record shares its texts and lists.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

using ZTSharedText = std::shared_ptr<ZTString>;
using ZTSharedTextList = std::shared_ptr<ZTStringList>;
using ZTSharedConstTextList = std::shared_ptr<std::vector<std::shared_ptr<const ZTString>>>;

struct SCatalogInfo {
    ZTSharedText archiveVersion;
    ZTSharedText typeVersion;
    ZTSharedText version;
    ZTSharedText catalogUuid;
    int32_t contentId = 0;
    int32_t userId = 0;
    ZTSharedText ornUuid;
    ZTSharedText catalogVersion;
    ZTSharedText registeredAt;
    ZTSharedText uuid;
    int32_t elementId = 0;
    int32_t elementUserId = 0;
    ZTSharedText extraText;
    ZTSharedText catalogName;
    ZTSharedText name;
    ZTSharedText toolName;
    ZTSharedText type;
    int32_t readOnly = 0;
    int32_t uploadable = 0;
    int32_t licensed = 0;
    int32_t entryEditionPermitted = 0;
    int32_t exportable = 0;
    int32_t shareEdit = 0;
    SDateTime createdDate;
    SDateTime modifiedDate;
    ZTSharedText lead;
    // The catalog kind name ("frame_template", "image", ...); empty when the package names none.
    ZTSharedText materialKind;
    ZTSharedTextList tags;
    ZTSharedTextList systemTags;
    ZTSharedTextList folderTags;
    ZTSharedText updateHistory;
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
    int32_t mainColorRed = 0;
    int32_t mainColorGreen = 0;
    int32_t mainColorBlue = 0;
    int32_t subColorRed = 0;
    int32_t subColorGreen = 0;
    int32_t subColorBlue = 0;
    int32_t isChangeThumbnail = 0;
    int32_t isChangeTitle = 0;
    ZTSharedConstTextList extraTextList1;
    ZTSharedConstTextList extraTextList2;
    std::array<int32_t, 7> extraValues{};
};

// Every field to its default, the texts and lists allocated empty; 0 when an allocation failed (the later
// fields then keep what they held).
int32_t InitCatalogInfo(SCatalogInfo& info);
// Empties every text and list pointer; numbers and dates stay.
void ReleaseCatalogInfo(SCatalogInfo& info);

} // namespace Zantor
