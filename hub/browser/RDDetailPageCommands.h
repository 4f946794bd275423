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

// Counts above this are taken as this many page calls.
constexpr uint32_t kPagePullLimit = 10000;

// The time one pull may hold the UI thread, whatever its count (a page that stops answering ends it at
// its first call's limit; this bounds one that answers slowly).
constexpr std::chrono::seconds kPagePullBudget{30};

// The page function's answers for the indexes 0 to count - 1 (written "%d"), joined with nothing between;
// it stops at the first call the page does not answer and once its time budget is spent.
ZTString PullPageTexts(const std::shared_ptr<ZTView>& view, const char* function, uint32_t count);

uint32_t HandleViewCatalogItem(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleViewCatalog(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleSaveMaterial(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleUploadSettingMaterial(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
uint32_t HandleInitializeFaceDetail(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);

} // namespace Zantor::Rhodane
