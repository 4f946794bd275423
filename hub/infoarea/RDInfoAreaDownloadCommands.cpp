// The dispatcher's branches of the service pages' download buttons: a material, an item of the user's own
// download list, a 3D character, and selected items of a catalog. The content id goes into a request that
// carries the session token, so only a decimal number is taken.
#include "framework/app/ZTEvent.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/net/SignInState.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/services/RDContentRequests.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kDownloadRefusedAlert = 0x160018, kDownloadItemsFailedAlert = 0x160019,
                   kDownloadJobActiveAlert = 0x160015, kDownloadNotOfferedAlert = 0x160016;

uint32_t ContentDownloadAlert(int32_t code) {
    switch (code) {
    case 0: return kDownloadRefusedAlert;
    case 3: return kDownloadJobActiveAlert;
    case 4: return kDownloadNotOfferedAlert;
    case 6: return 0x160002;
    case 7: return 0x160003;
    default: return 0;
    }
}

} // namespace

bool RDInfoAreaController::HandleContentDownloadCommand(uint32_t id, ZTEvent& event, uint32_t& result) {
    const bool own = id == kCmdMyDownload, character = id == kCmdDownloadCharacter,
               catalogItems = id == kCmdDownloadCatalogItem;
    if (id != kCmdDownloadMaterial && !own && !character && !catalogItems) return false;
    result = 1;
    ZTString contentId, ptype, uuid, list;
    int32_t number = 0;
    if (!GetContentIdParameter(contentId, event) || !ParsePageContentId(contentId, number) ||
        (!own && !GetPTypeParameter(ptype, event)) || !GetUuidParameter(uuid, event) ||
        (catalogItems && !GetUuidListParameter(list, event))) {
        ShowHubAlert(kDownloadRefusedAlert);
        return true;
    }
    if (own) ptype.Clear();
    std::shared_ptr<ZTProgress> progress;
    if (catalogItems) {
        progress = ZTProgress::Create(3, false);
        // Rows are the held catalog's only when it is the content asked; another content's are the service's.
        if (const auto catalog = HeldCatalogOfContent(number, true)) {
            const ZTString asked = list;
            catalog->MapUuidList(list, asked);
            // Identifiers the catalog does not know are left out; when none remains nothing is asked.
            if (!IsEmpty(asked) && IsEmpty(list)) {
                ShowHubAlert(kDownloadRefusedAlert);
                return true;
            }
        } else {
            ZTString token;
            GetAuthToken(token);
            if (!RequestDownloadItems(list, contentId, token)) {
                ShowHubAlert(kDownloadItemsFailedAlert);
                return true;
            }
        }
    }
    const int32_t code = AddCloudContentMaterial(contentId, ptype, uuid, list, character ? 1 : 0, own ? 1 : 0);
    if (code == 1) {
        if (pageMode != 0) {
            pageMode = 0;
            ClearPageWorkFolder();
            ResetWorkContext();
            ShowPage(kPageMaterials, ZTString());
        }
        return true;
    }
    if (const uint32_t alert = ContentDownloadAlert(code)) ShowHubAlert(alert);
    return true;
}

} // namespace Zantor::Rhodane
