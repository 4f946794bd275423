#pragma once
// The material detail page's selection and catalog commands: the page sends counts, the handlers pull
// each selected item and catalog entry from the page one call per index, and hand the result to the
// information-area controller as one notification; the face detail is filled back from its answer.
#include <chrono>
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "hub/browser/RDPageBridge.h"

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

extern ZTIdentifier NotifyViewCatalogItem;
extern ZTIdentifier NotifyViewCatalog;
extern ZTIdentifier NotifySaveMaterial;
extern ZTIdentifier NotifyUploadSettingMaterial;
extern ZTIdentifier NotifyInitializeFaceDetail;

// The most page calls one pull makes: room above the largest selection or catalog list a material gives (a
// content of 60,000 files, each item one file at least). A count above it is refused whole and told.
constexpr uint32_t kPagePullLimit = 100000;

// The time one pull may hold the UI thread (a page that stops answering ends it at its first call's limit;
// this bounds one that answers slowly). A pull at the limit's count takes some 30 s through the engine on a
// shared machine (WebBridgeBench, BM_PagePullAtTheLimit: 1.4 times the same calls inside the engine); this
// leaves room for a heavily loaded one. A pull it stops is refused whole and told.
constexpr std::chrono::seconds kPagePullBudget{240};

// Told when a pull is refused by one of the two limits above.
constexpr uint32_t kPagePullRefusedAlertId = 0x1F0080;

// A pull's count as the page gives it: the integer part, truncated toward zero; 0 for a text that is no
// number. A negative count, never a page's, reads as one past every limit rather than as none or wrapped.
uint64_t ReadPagePullCount(const ZTString& text);

// The page function's answers for the indexes 0 to count - 1 (written "%d"), joined with nothing between.
// Answers false, the user told, when the count is above kPagePullLimit, the time budget ran out before the
// last call or the page did not answer a call (the pull stops there): the texts are then no whole list, and
// the command acts on none of them.
bool PullPageTexts(ZTString& all, const std::shared_ptr<ZTView>& view, const char* function, uint64_t count);

uint32_t HandleViewCatalogItem(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleViewCatalog(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleSaveMaterial(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleUploadSettingMaterial(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleInitializeFaceDetail(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);

} // namespace Zantor::Rhodane
