#pragma once
// The material upload-setting page's native side: the title and software types kept on the page view
// until the page initialises, the choices read back from the page when an upload starts, and its commands
// passed on to the information area.
#include <cstdint>

#include "framework/app/ZTIdentifier.h"
#include "hub/browser/RDPageBridge.h"
#include "hub/materials/RDLocalPageExchange.h"

namespace Zantor::Rhodane {

extern ZTIdentifier UploadSettingReadyKey;
extern ZTIdentifier UploadSettingTitleKey;
extern ZTIdentifier UploadSettingSoftwareTypesKey;

void RegisterMaterialUploadSettingPage(const std::shared_ptr<ZTView>& view);
uint32_t OnMaterialUploadSettingPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);
void SetUploadSettingPageReady(const std::shared_ptr<ZTView>& view, uint32_t value);
uint32_t IsUploadSettingPageReady(const std::shared_ptr<ZTView>& view);

void SetMaterialUploadTitle(const std::shared_ptr<ZTView>& view, const ZTString& title);
void GetStoredUploadTitle(const std::shared_ptr<ZTView>& view, ZTString& out);
// The stored list starts with the entry edition's type when addFledge is set; the page is sent only the
// given types, joined by ",".
void SetMaterialUploadSoftwareTypes(const std::shared_ptr<ZTView>& view, const ZTConstStringListPtr& types,
                                    uint32_t addFledge);
void GetStoredUploadSoftwareTypes(const std::shared_ptr<ZTView>& view, ZTConstStringListPtr& out);

// Asked of the page.
void GetUploadSoftwareTypes(const std::shared_ptr<ZTView>& view, ZTConstStringListPtr& out);
void GetUploadRatingFlag(const std::shared_ptr<ZTView>& view, ZTString& out);
// 0 unless the answer reads as a decimal integer.
void GetUploadPointType(const std::shared_ptr<ZTView>& view, int32_t& out);
void GetUploadGildo(const std::shared_ptr<ZTView>& view, int32_t& out);
void GetUploadGold(const std::shared_ptr<ZTView>& view, int32_t& out);

} // namespace Zantor::Rhodane
