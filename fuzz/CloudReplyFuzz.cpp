// The readers of the web service's XML and JSON replies: the status of an XML reply, content records,
// and the sign-in, token and notification JSON replies.
#include <xercesc/dom/DOM.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"

using namespace Zantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = InitializeXml();
    if (!started || size > (1 << 20)) return 0;
    const ZTData reply(data, int32_t(size));
    ZTString message;
    ParseXMLReplyStatus(message, reply);
    if (xercesc::DOMDocument* document = ParseXMLReply(reply)) {
        if (const xercesc::DOMElement* root = document->getDocumentElement()) {
            SCloudContentInfo record;
            ParseContentRecord(record, *root);
            for (const xercesc::DOMElement* e = root->getFirstElementChild(); e; e = e->getNextElementSibling())
                ParseContentRecord(record, *e);
        }
        document->release();
    }
    auto stream = std::make_shared<ZTDataStream>();
    stream->Write(data, int32_t(size));
    ParseLoginReply(stream);
    int32_t notification = 0, direct = 0;
    ParseNotificationReply(stream, notification, direct);
    return 0;
}
