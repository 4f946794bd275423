#include "framework/net/CloudRequestSupport.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"

namespace Zantor {

void AppendPathSegment(ZTString& url, const ZTString& segment) {
    ZTString encoded;
    URLEncode(encoded, segment);
    // In a path "+" is itself, so a blank goes as %20.
    ZTString::ReplaceAll(encoded, ZTString("/"), ZTString("%2f"));
    ZTString::ReplaceAll(encoded, ZTString("+"), ZTString("%20"));
    url.Append(encoded);
}

void AppendQueryParameter(ZTString& url, const char* name, const ZTString& value) {
    ZTString encoded;
    URLEncode(encoded, value);
    url.Append(ZTString(url.GetView().find(u'?') == std::u16string_view::npos ? "?" : "&"));
    url.Append(ZTString(name));
    url.Append(ZTString("="));
    url.Append(encoded);
}

void SFormFields::Add(const char* name, const ZTString& value) {
    names.push_back(std::make_shared<ZTString>(name));
    values.push_back(std::make_shared<ZTString>(value));
}

void SFormFields::AddNumber(const char* name, int64_t value) { Add(name, ZTString(std::to_string(value).c_str())); }

void SDocumentRelease::operator()(xercesc::DOMDocument* document) const {
    if (document) document->release();
}

bool TagIs(const xercesc::DOMElement& element, std::u16string_view tag) {
    const XMLCh* name = element.getTagName();
    return name && std::u16string_view(reinterpret_cast<const char16_t*>(name)) == tag;
}

namespace {

bool TakeRoot(SXMLReply& reply) {
    reply.root = reply.document ? reply.document->getDocumentElement() : nullptr;
    if (!reply.root) return false;
    ReadXMLAttribute(reply.errorNumber, reply.root, "errno");
    return true;
}

} // namespace

bool SXMLReply::Read(const ZTData& bytes, int64_t limit) {
    tooLarge = int64_t(bytes.GetSize()) > limit;
    document.reset(ParseXMLReply(bytes, limit));
    return TakeRoot(*this);
}

bool SXMLReply::ReadFile(const ZTString& path, int64_t limit) {
    try {
        // The document would cost many times its size.
        tooLarge = PathExists(path) && int64_t(GetFileSizeOfPath(path)) > std::min(limit, GetReplyLimit());
        if (!PathExists(path) || tooLarge) {
            document.reset();
            return TakeRoot(*this);
        }
        ZTXmlParser parser;
        document.reset(parser.ParseFile(path));
    } catch (...) {
        document.reset();
    }
    return TakeRoot(*this);
}

namespace {

class RootOfFileReader : public xercesc::DefaultHandler {
public:
    RootOfFileReader(SXMLRootOfFile& out, const char* attribute, const char* textTag, const char* childTag)
        : m_out(out), m_attribute(Wide(attribute)), m_tag(textTag ? Wide(textTag) : std::u16string()),
          m_childTag(childTag ? Wide(childTag) : std::u16string()), m_wantText(textTag != nullptr) {}
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                      const xercesc::Attributes& attributes) override {
        const std::u16string_view name(reinterpret_cast<const char16_t*>(qname));
        if (m_level++ == 1 && !m_childTag.empty() && name == m_childTag) m_out.hasChild = true;
        if (!seenRoot) {
            seenRoot = true;
            Keep(m_out.rootTag, name);
            if (const XMLCh* value = attributes.getValue(reinterpret_cast<const XMLCh*>(m_attribute.c_str()))) {
                m_out.hasAttribute = true;
                Keep(m_out.attribute, std::u16string_view(reinterpret_cast<const char16_t*>(value)));
            }
        }
        if (m_depth > 0) {
            // Like the document reader: the element's first text child, not its children's text.
            if (m_depth == 1 && !IsEmpty(m_out.text)) m_textDone = true;
            ++m_depth;
        } else if (m_wantText && name == m_tag) {
            m_wantText = false;
            m_depth = 1;
        }
    }
    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
        if (m_level > 0) --m_level;
        if (m_depth > 0) --m_depth;
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        if (m_depth == 1 && !m_textDone) Keep(m_out.text, std::u16string_view(reinterpret_cast<const char16_t*>(chars), length));
    }
    bool seenRoot = false;

private:
    static void Keep(ZTString& to, std::u16string_view more) {
        const size_t room = size_t(kReplyTextLimit) - std::min<size_t>(size_t(to.GetLength()), kReplyTextLimit);
        to.Append(more.data(), int32_t(std::min(room, more.size())));
    }
    static std::u16string Wide(const char* text) { return std::u16string(text, text + std::strlen(text)); }
    SXMLRootOfFile& m_out;
    std::u16string m_attribute, m_tag, m_childTag;
    bool m_wantText, m_textDone = false;
    int32_t m_depth = 0;
    int32_t m_level = 0;  // elements open
};

} // namespace

bool ReadRootOfXMLFile(SXMLRootOfFile& out, const ZTString& path, const char* attribute, const char* textTag,
                       const char* childTag) {
    out = SXMLRootOfFile();
    RootOfFileReader reader(out, attribute, textTag, childTag);
    try {
        ZTXmlParser parser;
        parser.ParseFileWithHandler(path, reader);
    } catch (...) {
        return false;
    }
    return reader.seenRoot;
}

void SXMLReply::Text(ZTString& out, const char* tag) const { GetXMLElementTextByTag(out, document.get(), tag); }

void TemporaryFolderFile(ZTString& out, const char* name) {
    GetSpecialFolderPath(out, kSpecialFolderTemporary);
    AppendPath(out, ZTString(name));
}

bool IsNonEmptyFile(const ZTString& path) noexcept {
    try {
        return PathExists(path) && !IsFolder(path) && GetFileSizeOfPath(path) > 0;
    } catch (...) {
        return false;
    }
}

void GetWebAPIBase(ZTString& out, bool alternate) {
    GetServiceAddress(out, alternate ? kAlternateWebAPIBaseAddressId : kWebAPIBaseAddressId);
}

} // namespace Zantor
