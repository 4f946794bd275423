#pragma once
// The common data location page's native side: the location cached on the host view until the page asks
// for it, the folder the user picks checked before the page hears of it, and the confirmation passed on to
// the information area.
#include <cstdint>

#include "framework/app/ZTIdentifier.h"
#include "hub/browser/RDPageBridge.h"
#include "hub/materials/RDLocalPageExchange.h"

namespace Zantor::Rhodane {

extern ZTIdentifier ParamMaterialLocationPageReady;
extern ZTIdentifier ParamMaterialLocationPath;
extern ZTIdentifier ParamMaterialLocationFlag;

void RegisterMaterialLocationPage(const PageViewRef& view);
void SetMaterialLocationPageReady(const PageViewRef& view, uint32_t value);
uint32_t IsMaterialLocationPageReady(const PageViewRef& view);
void GetMaterialLocationPath(const PageViewRef& view, ZTString& out);
void GetMaterialLocationFlag(const PageViewRef& view, uint32_t& out);
// Ready: "setLocationPath" with the path, the kind and "0" for a set flag or "1" for 0. The path is cached.
void SetMaterialLocationPath(const PageViewRef& view, const ZTString& path, const ZTString& kind, uint32_t flag);
// A folder as the page shows it: where its drive maps on this machine; as given when it maps nowhere.
ZTString ShownLocationPath(const ZTString& path);
// Ready: "set" with "1" or "0". The flag is cached.
void SetMaterialLocationFlag(const PageViewRef& view, uint32_t flag);
// The roots of the fixed drives in letter order, as "c:\".
std::shared_ptr<std::vector<std::shared_ptr<ZTString>>> GetFixedDriveRoots();
uint32_t OnMaterialLocationPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters);

// The location the page last reported as current (process-wide).
const ZTString& GetRememberedCommonLocation();

} // namespace Zantor::Rhodane
