#include "velkor/motion/XercesSAXHandler.h"

#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/XMLString.hpp>

namespace Velkor {

XercesSAXHandler::~XercesSAXHandler() = default;

void XercesSAXHandler::AppendUtf8(std::string& out, const XMLCh* units, size_t count) {
    Zantor::EncodeUTF8(m_scratch, reinterpret_cast<const char16_t*>(units), int32_t(count));
    out.append(reinterpret_cast<const char*>(m_scratch.GetBytes()), size_t(m_scratch.GetSize()));
}

void XercesSAXHandler::startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                                    const xercesc::Attributes& attributes) {
    if (stop) return;
    if (chain.size() >= kMaximumDepth) {
        stop = true;
        return;
    }
    try {
        text.clear();
        m_decodedValid = false;
        collecting = true;
        std::string name;
        AppendUtf8(name, qname, xercesc::XMLString::stringLen(qname));
        auto element = std::make_shared<SAXElement>(std::move(name));
        const XMLSize_t count = attributes.getLength();
        for (XMLSize_t i = 0; i < count; ++i) {
            std::string attributeName, attributeValue;
            const XMLCh* q = attributes.getQName(i);
            const XMLCh* v = attributes.getValue(i);
            AppendUtf8(attributeName, q, xercesc::XMLString::stringLen(q));
            AppendUtf8(attributeValue, v, xercesc::XMLString::stringLen(v));
            element->AddAttribute(std::move(attributeName), std::move(attributeValue));
        }
        chain.push_back(std::move(element));
    } catch (...) {
        stop = true;
    }
}

void XercesSAXHandler::startDTD(const XMLCh* const, const XMLCh* const publicId, const XMLCh* const systemId) {
    if ((publicId && *publicId) || (systemId && *systemId)) stop = true;
}

void XercesSAXHandler::characters(const XMLCh* const chars, const XMLSize_t length) {
    if (stop || !collecting) return;
    try {
        AppendUtf8(text, chars, length);
        m_decodedValid = false;
    } catch (...) {
        stop = true;
    }
}

void XercesSAXHandler::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname) {
    if (stop) return;
    try {
        m_endName.clear();
        AppendUtf8(m_endName, qname, xercesc::XMLString::stringLen(qname));
        if (chain.empty() || !chain.back() || chain.back()->name != m_endName) {
            stop = true;
            return;
        }
        if (callback) {
            if (!m_decodedValid) {
                Zantor::UTF8ToString(m_decoded, text.data(), int32_t(text.size()));
                m_decodedValid = true;
            }
            if (!target || !callback(chain, *target, m_decoded)) {
                stop = true;
                return;
            }
        }
        collecting = false;
        chain.pop_back();
    } catch (...) {
        stop = true;
    }
}

} // namespace Velkor
