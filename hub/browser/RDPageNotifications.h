#pragma once
// Page commands that only tell a controller what the user did on the page: each raises a control
// notification with a sender identifier of its own on the web view's container. A strict forwarder needs
// the call's command name and answers 1 when it raised; a plain one answers 0 in every case. Neither
// passes the page's other parameters on.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "hub/browser/RDPageBridge.h"

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

extern ZTIdentifier SaveDocumentNotification;
extern ZTIdentifier CloseModalViewNotification;
extern ZTIdentifier ViewFanzineListNotification;
extern ZTIdentifier ViewKindleListNotification;
extern ZTIdentifier ViewEpubListNotification;
extern ZTIdentifier BackDataIndexNotification;
extern ZTIdentifier GoCanUploadMaterialNotification;
extern ZTIdentifier RefreshProfileNotification;
extern ZTIdentifier ClickWelcomeButtonNotification;
extern ZTIdentifier InitializeNewContentNotification;
extern ZTIdentifier SelectMenuNewContentNotification;
extern ZTIdentifier SelectMenuContentListNotification;
extern ZTIdentifier SelectMenuDocumentListNotification;
extern ZTIdentifier SelectMenuMaterialSearchNotification;
extern ZTIdentifier SelectMenuLicenseMaterialNotification;
extern ZTIdentifier SelectMenuUserEditNotification;
extern ZTIdentifier SelectMenuAnnouncementNotification;
extern ZTIdentifier SelectMenuVelmoraNotification;
extern ZTIdentifier SelectMenuBriselNotification;
extern ZTIdentifier SelectMenuGulvaneNotification;
extern ZTIdentifier SelectMenuOstraneNotification;
extern ZTIdentifier BackNewContentNotification;

// The same identifiers under the names the web view's listeners use.
extern ZTIdentifier& NotifyCloseModalView;
extern ZTIdentifier& NotifyViewFanzineList;
extern ZTIdentifier& NotifyViewKindleList;
extern ZTIdentifier& NotifyViewEpubList;
extern ZTIdentifier& NotifyBackDataIndex;
extern ZTIdentifier& NotifyGoCanUploadMaterial;
extern ZTIdentifier& NotifyRefreshProfile;
extern ZTIdentifier& NotifyClickWelcomeButton;
extern ZTIdentifier& NotifyInitializeNewContent;
extern ZTIdentifier& NotifySelectMenuNewContent;
extern ZTIdentifier& NotifySelectMenuContentList;
extern ZTIdentifier& NotifySelectMenuDocumentList;
extern ZTIdentifier& NotifySelectMenuMaterialSearch;
extern ZTIdentifier& NotifySelectMenuUserEdit;
extern ZTIdentifier& NotifySelectMenuAnnouncement;
extern ZTIdentifier& NotifySelectMenuVelmora;
extern ZTIdentifier& NotifySelectMenuBrisel;
extern ZTIdentifier& NotifySelectMenuGulvane;
extern ZTIdentifier& NotifySelectMenuOstrane;
extern ZTIdentifier& NotifyBackNewContent;

uint32_t ForwardStrictNotification(const ZTIdentifier& sender, const std::shared_ptr<ZTView>& container,
                                   const PageCallParameters& parameters);
uint32_t ForwardPlainNotification(const ZTIdentifier& sender, const std::shared_ptr<ZTView>& container);

// Strict.
uint32_t OnSaveDocument(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnCloseModalView(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnViewFanzineList(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnViewKindleList(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnViewEpubList(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnBackDataIndex(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnGoCanUploadMaterial(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnRefreshProfile(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
// Plain.
uint32_t OnClickWelcomeButton(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnInitializeNewContent(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnSelectMenuNewContent(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnSelectMenuContentList(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnSelectMenuDocumentList(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnSelectMenuMaterialSearch(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnSelectMenuLicenseMaterial(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnSelectMenuUserEdit(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnSelectMenuAnnouncement(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnSelectMenuVelmora(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnSelectMenuBrisel(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnSelectMenuGulvane(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnSelectMenuOstrane(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);
uint32_t OnBackNewContent(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters);

} // namespace Zantor::Rhodane
