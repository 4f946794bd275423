#include "hub/services/RDModuleSettings.h"

#include "framework/foundation/ZTResource.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

int32_t Switch(uint32_t id) { return GetModuleInteger(id, GetHubModule()) != 0 ? 1 : 0; }

void Text(ZTString& out, uint32_t id) {
    out.Clear();
    GetResourceString(out, id, GetHubModule());
}

} // namespace

int32_t RDModuleSettings::GetModuleSwitch() { return Switch(0x200001); }
int32_t RDModuleSettings::GetSecondModuleSwitch() { return Switch(0x200002); }
void RDModuleSettings::GetInstallerLanguageText(ZTString& out) { Text(out, 0x200003); }
void RDModuleSettings::GetInstallerFolderText(ZTString& out) { Text(out, 0x200004); }
void RDModuleSettings::GetUsageText(ZTString& out) { Text(out, 0x200006); }
void RDModuleSettings::GetLanguageCodeText(ZTString& out) { Text(out, 0x200007); }
void RDModuleSettings::GetLocaleText(ZTString& out) { Text(out, 0x200008); }

void RDModuleSettings::GetWebWhiteListFileName(ZTString& out) {
    GetLocaleText(out);
    out.Append(ZTString("_webWhiteList.xml"));
}

} // namespace Zantor::Rhodane
