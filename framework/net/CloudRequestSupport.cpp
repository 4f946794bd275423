#include "framework/net/CloudRequestSupport.h"

#include <xercesc/dom/DOM.hpp>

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

bool SXMLReply::Read(const ZTData& bytes) {
    document.reset(ParseXMLReply(bytes));
    return TakeRoot(*this);
}

bool SXMLReply::ReadFile(const ZTString& path) {
    try {
        ZTXmlParser parser;
        document.reset(parser.ParseFile(path));
    } catch (...) {
        document.reset();
    }
    return TakeRoot(*this);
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
