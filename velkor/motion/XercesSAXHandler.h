#pragma once
// The event handler of the XML motion reader: it keeps the currently open elements as a chain, with the
// innermost one's character data, and on each end tag passes the chain to the section callback. It never
// throws through the parser: anything that must end the parse sets stop.
#include <xercesc/sax2/DefaultHandler.hpp>

#include <string>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "velkor/motion/SAXElement.h"

namespace Velkor {

class XercesSAXHandler : public xercesc::DefaultHandler {
public:
    using SectionCallback = bool (*)(const SAXElementChain& chain, SSAXMotionTarget& target,
                                     const Zantor::ZTString& text);

    XercesSAXHandler() = default;
    ~XercesSAXHandler() override;

    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                      const xercesc::Attributes& attributes) override;
    void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override;
    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    // Motion documents have no document type of their own: one naming an outside definition is refused.
    void startDTD(const XMLCh* const name, const XMLCh* const publicId, const XMLCh* const systemId) override;

    // Deeper documents are refused, as the binary form refuses them.
    static constexpr size_t kMaximumDepth = 256;

    SectionCallback callback = nullptr;
    SAXElementChain chain;
    bool collecting = false;
    std::string text;
    SSAXMotionTarget* target = nullptr;
    bool stop = false;

private:
    // Appends the UTF-8 form of the units to out.
    void AppendUtf8(std::string& out, const XMLCh* units, size_t count);

    Zantor::ZTData m_scratch;
    std::string m_endName;
    // The text as last decoded: an end tag whose element added no text passes it on again without
    // decoding it once more.
    Zantor::ZTString m_decoded;
    bool m_decodedValid = false;
};

} // namespace Velkor
