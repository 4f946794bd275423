#include "hub/browser/RDPageNotifications.h"

#include "framework/app/ZTEvent.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDPageCallbacks.h"

namespace Zantor::Rhodane {

ZTIdentifier SaveDocumentNotification;
ZTIdentifier CloseModalViewNotification;
ZTIdentifier ViewFanzineListNotification;
ZTIdentifier ViewKindleListNotification;
ZTIdentifier ViewEpubListNotification;
ZTIdentifier BackDataIndexNotification;
ZTIdentifier GoCanUploadMaterialNotification;
ZTIdentifier RefreshProfileNotification;
ZTIdentifier ClickWelcomeButtonNotification;
ZTIdentifier InitializeNewContentNotification;
ZTIdentifier SelectMenuNewContentNotification;
ZTIdentifier SelectMenuContentListNotification;
ZTIdentifier SelectMenuDocumentListNotification;
ZTIdentifier SelectMenuMaterialSearchNotification;
ZTIdentifier SelectMenuLicenseMaterialNotification;
ZTIdentifier SelectMenuUserEditNotification;
ZTIdentifier SelectMenuAnnouncementNotification;
ZTIdentifier SelectMenuVelmoraNotification;
ZTIdentifier SelectMenuBriselNotification;
ZTIdentifier SelectMenuGulvaneNotification;
ZTIdentifier SelectMenuOstraneNotification;
ZTIdentifier BackNewContentNotification;

ZTIdentifier& NotifyCloseModalView = CloseModalViewNotification;
ZTIdentifier& NotifyViewFanzineList = ViewFanzineListNotification;
ZTIdentifier& NotifyViewKindleList = ViewKindleListNotification;
ZTIdentifier& NotifyViewEpubList = ViewEpubListNotification;
ZTIdentifier& NotifyBackDataIndex = BackDataIndexNotification;
ZTIdentifier& NotifyGoCanUploadMaterial = GoCanUploadMaterialNotification;
ZTIdentifier& NotifyRefreshProfile = RefreshProfileNotification;
ZTIdentifier& NotifyClickWelcomeButton = ClickWelcomeButtonNotification;
ZTIdentifier& NotifyInitializeNewContent = InitializeNewContentNotification;
ZTIdentifier& NotifySelectMenuNewContent = SelectMenuNewContentNotification;
ZTIdentifier& NotifySelectMenuContentList = SelectMenuContentListNotification;
ZTIdentifier& NotifySelectMenuDocumentList = SelectMenuDocumentListNotification;
ZTIdentifier& NotifySelectMenuMaterialSearch = SelectMenuMaterialSearchNotification;
ZTIdentifier& NotifySelectMenuUserEdit = SelectMenuUserEditNotification;
ZTIdentifier& NotifySelectMenuAnnouncement = SelectMenuAnnouncementNotification;
ZTIdentifier& NotifySelectMenuVelmora = SelectMenuVelmoraNotification;
ZTIdentifier& NotifySelectMenuBrisel = SelectMenuBriselNotification;
ZTIdentifier& NotifySelectMenuGulvane = SelectMenuGulvaneNotification;
ZTIdentifier& NotifySelectMenuOstrane = SelectMenuOstraneNotification;
ZTIdentifier& NotifyBackNewContent = BackNewContentNotification;

namespace {

void Raise(const ZTIdentifier& sender, ZTView& container) {
    ZTEvent event;
    container.NotifyWith(sender.Get(), event);
}

} // namespace

uint32_t ForwardStrictNotification(const ZTIdentifier& sender, const std::shared_ptr<ZTView>& container,
                                   const PageCallParameters& parameters) {
    ZTString name;
    if (!GetPageCommandName(name, parameters) || !container) return 0;
    Raise(sender, *container);
    return 1;
}

uint32_t ForwardPlainNotification(const ZTIdentifier& sender, const std::shared_ptr<ZTView>& container) {
    if (container) Raise(sender, *container);
    return 0;
}

uint32_t OnSaveDocument(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return ForwardStrictNotification(SaveDocumentNotification, container, parameters);
}

uint32_t OnCloseModalView(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return ForwardStrictNotification(CloseModalViewNotification, container, parameters);
}

uint32_t OnViewFanzineList(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return ForwardStrictNotification(ViewFanzineListNotification, container, parameters);
}

uint32_t OnViewKindleList(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return ForwardStrictNotification(ViewKindleListNotification, container, parameters);
}

uint32_t OnViewEpubList(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return ForwardStrictNotification(ViewEpubListNotification, container, parameters);
}

uint32_t OnBackDataIndex(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return ForwardStrictNotification(BackDataIndexNotification, container, parameters);
}

uint32_t OnGoCanUploadMaterial(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return ForwardStrictNotification(GoCanUploadMaterialNotification, container, parameters);
}

uint32_t OnRefreshProfile(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    return ForwardStrictNotification(RefreshProfileNotification, container, parameters);
}

uint32_t OnClickWelcomeButton(const std::shared_ptr<ZTView>& container, const PageCallParameters&) {
    return ForwardPlainNotification(ClickWelcomeButtonNotification, container);
}

uint32_t OnInitializeNewContent(const std::shared_ptr<ZTView>& container, const PageCallParameters&) {
    return ForwardPlainNotification(InitializeNewContentNotification, container);
}

uint32_t OnSelectMenuNewContent(const std::shared_ptr<ZTView>& container, const PageCallParameters&) {
    return ForwardPlainNotification(SelectMenuNewContentNotification, container);
}

uint32_t OnSelectMenuContentList(const std::shared_ptr<ZTView>& container, const PageCallParameters&) {
    return ForwardPlainNotification(SelectMenuContentListNotification, container);
}

uint32_t OnSelectMenuDocumentList(const std::shared_ptr<ZTView>& container, const PageCallParameters&) {
    return ForwardPlainNotification(SelectMenuDocumentListNotification, container);
}

uint32_t OnSelectMenuMaterialSearch(const std::shared_ptr<ZTView>& container, const PageCallParameters&) {
    return ForwardPlainNotification(SelectMenuMaterialSearchNotification, container);
}

uint32_t OnSelectMenuLicenseMaterial(const std::shared_ptr<ZTView>& container, const PageCallParameters&) {
    return ForwardPlainNotification(SelectMenuLicenseMaterialNotification, container);
}

uint32_t OnSelectMenuUserEdit(const std::shared_ptr<ZTView>& container, const PageCallParameters&) {
    return ForwardPlainNotification(SelectMenuUserEditNotification, container);
}

uint32_t OnSelectMenuAnnouncement(const std::shared_ptr<ZTView>& container, const PageCallParameters&) {
    return ForwardPlainNotification(SelectMenuAnnouncementNotification, container);
}

uint32_t OnSelectMenuVelmora(const std::shared_ptr<ZTView>& container, const PageCallParameters&) {
    return ForwardPlainNotification(SelectMenuVelmoraNotification, container);
}

uint32_t OnSelectMenuBrisel(const std::shared_ptr<ZTView>& container, const PageCallParameters&) {
    return ForwardPlainNotification(SelectMenuBriselNotification, container);
}

uint32_t OnSelectMenuGulvane(const std::shared_ptr<ZTView>& container, const PageCallParameters&) {
    return ForwardPlainNotification(SelectMenuGulvaneNotification, container);
}

uint32_t OnSelectMenuOstrane(const std::shared_ptr<ZTView>& container, const PageCallParameters&) {
    return ForwardPlainNotification(SelectMenuOstraneNotification, container);
}

uint32_t OnBackNewContent(const std::shared_ptr<ZTView>& container, const PageCallParameters&) {
    return ForwardPlainNotification(BackNewContentNotification, container);
}

} // namespace Zantor::Rhodane
