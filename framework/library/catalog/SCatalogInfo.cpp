#include "framework/library/catalog/SCatalogInfo.h"

namespace Zantor {

int32_t InitCatalogInfo(SCatalogInfo& info) {
    try {
        auto text = [](ZTSharedText& field) { field = std::make_shared<ZTString>(); };
        auto list = [](ZTSharedTextList& field) { field = std::make_shared<ZTStringList>(); };
        for (ZTSharedText* t : {&info.archiveVersion, &info.typeVersion, &info.version, &info.catalogUuid}) text(*t);
        info.contentId = info.userId = 0;
        for (ZTSharedText* t : {&info.ornUuid, &info.catalogVersion, &info.registeredAt, &info.uuid}) text(*t);
        info.elementId = info.elementUserId = 0;
        for (ZTSharedText* t : {&info.extraText, &info.catalogName, &info.name, &info.toolName, &info.type}) text(*t);
        info.createdDate = info.modifiedDate = SDateTime{};
        info.readOnly = 0;
        info.uploadable = 1;
        info.licensed = info.entryEditionPermitted = info.exportable = info.shareEdit = 0;
        text(info.lead);
        text(info.materialKind);
        text(info.updateHistory);
        list(info.tags);
        list(info.systemTags);
        list(info.folderTags);
        info.toneLines = 60.0;
        info.concentration = 40.0;
        info.toneAngle = 45.0;
        info.noizeSize = 10.0;
        info.noizeCoefficient = 0.0;
        info.superPosition = -1;
        info.toneKind = 1;
        info.subColorRed = info.subColorGreen = info.subColorBlue = -1;
        info.scaling = info.isTiling = info.howTiling = info.directionTiling = info.tone = 0;
        info.concentrationType = info.useLayerColor = 0;
        info.mainColorRed = info.mainColorGreen = info.mainColorBlue = 0;
        info.isChangeThumbnail = info.isChangeTitle = 0;
        info.extraTextList1 = std::make_shared<std::vector<std::shared_ptr<const ZTString>>>();
        info.extraTextList2 = std::make_shared<std::vector<std::shared_ptr<const ZTString>>>();
        info.extraValues.fill(0);
        return 1;
    } catch (...) {
        return 0;
    }
}

void ReleaseCatalogInfo(SCatalogInfo& info) {
    try {
        for (ZTSharedText* t : {&info.archiveVersion, &info.typeVersion, &info.version, &info.catalogUuid,
                                &info.ornUuid, &info.catalogVersion, &info.registeredAt, &info.uuid,
                                &info.extraText, &info.catalogName, &info.name, &info.toolName, &info.type,
                                &info.lead, &info.materialKind, &info.updateHistory})
            t->reset();
        info.tags.reset();
        info.systemTags.reset();
        info.folderTags.reset();
        info.extraTextList1.reset();
        info.extraTextList2.reset();
    } catch (...) {
    }
}

} // namespace Zantor
