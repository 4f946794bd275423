// The readers of the web service's status and content replies, of the web white-list document and of the
// family's links: the first byte chooses the reader, the rest is the input.
#include <xercesc/dom/DOM.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/net/CloudRequestSupport.h"
#include "hub/app/RDApplication.h"
#include "hub/browser/RDPageServices.h"
#include "hub/services/RDContentRequests.h"
#include "hub/services/RDServiceRequests.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = InitializeXml();
    if (!started || size < 1) return 0;
    const ZTData bytes(data + 1, int32_t(size - 1));
    SXMLReply reply;
    reply.Read(bytes);
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    ZTString text;
    if (data[0] % 9 == 8) {
        // A link arrives as text already: any UTF-16 units, two bytes each.
        std::u16string units;
        for (size_t i = 1; i + 1 < size; i += 2) units.push_back(char16_t(data[i] | (data[i + 1] << 8)));
        const ZTString link{std::u16string_view(units)};
        SHubLink read;
        ReadHubLink(read, link);
        // A link's jump only ever leaves as https; a download's content id is digits.
        const std::u16string_view text = link.GetView();
        if (text.substr(0, 9) == u"quilvane:" || text.substr(0, 10) == u"quilvanes:")
            if (read.jumpAddress.GetLength() && read.jumpAddress.GetView().substr(0, 6) != u"https:") __builtin_trap();
        for (const auto& [contentId, uuid] : read.downloads)
            if (contentId.GetLength() == 0 || uuid.GetLength() != 36) __builtin_trap();
        return 0;
    }
    switch (data[0] % 9) {
    case 0:
        ReadSiblingUpdatesReply(reply, a, b, c, d, e);
        break;
    case 1: {
        SSoftwareRiskList risks;
        ReadSoftwareRisksReply(reply, text, risks);
        for (const auto& risk : risks)
            if (risk->message.GetLength() > 20000 || risk->url.GetLength() > 20000) __builtin_trap();
        break;
    }
    case 2:
        ReadPrintCompanyReply(reply);
        break;
    case 3: {
        std::vector<int32_t> newer;
        ReadCheckVersionReply(reply, newer);
        break;
    }
    case 4:
        ReadDownloadItemsReply(reply, text, ZTString("42"));
        break;
    case 5:
        ReadUpdatesReply(reply, a, b, c, d, e);
        break;
    case 6:
        ReadContentMetadataReply(reply);
        break;
    default:
        if (reply.root) {
            RDWebViewFilterList entries;
            ReadWebWhiteListEntries(entries, *reply.root);
        }
        break;
    }
    return 0;
}
