/*
 * Turns XML and JSON replies of the web services into plain strings, numbers, status codes and
 * content records. XML text, whether from an element or an attribute, passes through one cutting
 * helper, so a single field cannot grow without bound. Numbers are first read as text and then
 * reduced to whole numbers. The XML text readers empty their output when nothing is found, while
 * the JSON value getters return false and leave it as it was, so a caller can preset a default
 * there. Reply size is checked before a tree is built from it.
 */
#include "framework/net/CloudContentInfo.h"

#include <xercesc/dom/DOM.hpp>

#include <boost/rational.hpp>

#include <string>

#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTJSONValue.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTStream.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/SignInState.h"

namespace Zantor {

namespace {

using xercesc::DOMElement;
using xercesc::DOMNode;

// The casts between XMLCh and char16_t pointers below reinterpret the same units in place, which
// only works while both have the same width.
static_assert(sizeof(XMLCh) == sizeof(char16_t), "XML text is UTF-16");

// A null pointer gives an empty view. The view copies nothing, so it must not be used after the
// document that owns the text is released.
std::u16string_view View(const XMLCh* text) {
    return text ? std::u16string_view(reinterpret_cast<const char16_t*>(text)) : std::u16string_view();
}

// Widens char by char without decoding, so it is right only for ASCII names such as the tag and
// attribute literals passed here.
std::u16string Wide(const char* ascii) { return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii)); }

// Counts UTF-16 units, not characters: a text of 20005 units keeps its first 20000, a shorter one
// is kept whole.
void Cut(ZTString& out, std::u16string_view text) {
    out.Assign(text.data(), int32_t(std::min<size_t>(text.size(), kReplyTextLimit)));
}

// Cut text of the first text child under element; empty if there is no such child.
ZTString ElementText(const DOMElement& element) {
    ZTString out;
    const XMLCh* text = nullptr;
    if (FindXmlTextChild(&element, text)) Cut(out, View(text));
    return out;
}

// Whitespace between tags and comments are nodes too, so the children are filtered by node type
// rather than taken as they come.
const DOMElement* FirstChildElement(const DOMNode& node) {
    for (const DOMNode* c = node.getFirstChild(); c; c = c->getNextSibling())
        if (c->getNodeType() == DOMNode::ELEMENT_NODE) return static_cast<const DOMElement*>(c);
    return nullptr;
}

const DOMElement* NextElement(const DOMElement& element) {
    for (const DOMNode* c = element.getNextSibling(); c; c = c->getNextSibling())
        if (c->getNodeType() == DOMNode::ELEMENT_NODE) return static_cast<const DOMElement*>(c);
    return nullptr;
}

// Appends to files and keeps what is already there. The first pass only counts, so the vector
// grows once; it counts elements of other tags as well, which makes the number an upper bound.
void ParseFiles(std::vector<SCloudFileInfo>& files, const DOMElement& list) {
    size_t count = files.size();
    for (const DOMElement* e = FirstChildElement(list); e; e = NextElement(*e)) ++count;
    files.reserve(count);
    for (const DOMElement* e = FirstChildElement(list); e; e = NextElement(*e)) {
        if (View(e->getTagName()) != u"cfile") continue;
        SCloudFileInfo file;
        file.key = ElementText(*e);
        // The key stays exactly as the service listed it, and the local path is derived from it,
        // as from "a/b" to ".\a\b".
        SlashPathToLocal(file.path, file.key);
        ReadXMLAttribute(file.serverDate, e, "lastModified");
        ReadXMLAttribute(file.versionId, e, "versionId");
        ZTString size;
        ReadXMLAttribute(size, e, "size");
        file.size = ParseWholeNumber(size);
        // Tells a listed size of 0 from a missing one, since both leave size at 0. A size that is
        // present but not numeric also gives 0 with sizeListed true.
        file.sizeListed = !IsEmpty(size);
        files.push_back(std::move(file));
    }
}

} // namespace

// Built once, on the first call, and shared by reference afterwards. A new text field needs only a
// row here to be picked up by ParseContentRecord.
const std::vector<SContentTextField>& ContentRecordTextFields() {
    static const std::vector<SContentTextField> fields = {
        {u"name", &SCloudContentInfo::name},
        {u"id", &SCloudContentInfo::contentId},
        {u"revision", &SCloudContentInfo::revision},
        {u"key", &SCloudContentInfo::key},
        {u"contentType", &SCloudContentInfo::contentType},
        {u"contentSubType", &SCloudContentInfo::contentSubType},
        {u"owner", &SCloudContentInfo::owner},
        {u"acl", &SCloudContentInfo::acl},
        {u"createdAt", &SCloudContentInfo::createdAt},
        {u"updatedAt", &SCloudContentInfo::updatedAt},
        {u"dataVersion", &SCloudContentInfo::dataVersion},
        {u"subPath", &SCloudContentInfo::subPath},
        {u"basePath", &SCloudContentInfo::basePath},
    };
    return fields;
}

// Only the file list is reset. A field whose element is absent keeps its earlier value, so pass a
// fresh record unless merging is wanted. If a text element is repeated, the last one wins, whereas
// repeated "cfiles" elements add up.
void ParseContentRecord(SCloudContentInfo& record, const DOMElement& content) {
    record.files.clear();
    for (const DOMElement* e = FirstChildElement(content); e; e = NextElement(*e)) {
        const std::u16string_view tag = View(e->getTagName());
        bool done = false;
        for (const auto& t : ContentRecordTextFields()) {
            if (tag == t.tag) {
                record.*t.field = ElementText(*e);
                done = true;
                break;
            }
        }
        if (done) continue;
        // The size keeps 64 bits, while husk and lock are narrowed to 32. Non-numeric text gives 0
        // in all three, and enable is 1 only for the exact text "1".
        if (tag == u"size") record.size = ParseWholeNumber(ElementText(*e));
        else if (tag == u"husk") record.husk = int32_t(ParseWholeNumber(ElementText(*e)));
        else if (tag == u"lock") record.lock = int32_t(ParseWholeNumber(ElementText(*e)));
        else if (tag == u"enable") record.enable = ElementText(*e).GetView() == u"1" ? 1 : 0;
        else if (tag == u"cfiles") ParseFiles(record.files, *e);
    }
}

xercesc::DOMDocument* ParseXMLReply(const ZTData& reply, int64_t limit) {
    // Checked before parsing because the cost lies in building the tree. A reply of exactly limit
    // bytes is still parsed.
    if (int64_t(reply.GetSize()) > limit) return nullptr;
    try {
        ZTXmlParser parser;
        return parser.ParseMemory(reply.GetBytes(), size_t(reply.GetSize()));
    } catch (...) {
        // A parser exception ends as null, so callers have one failure to test for.
        return nullptr;
    }
}

int32_t ParseXMLReplyStatus(ZTString& message, const ZTData& reply) {
    message.Clear();
    // ParseXMLReply would refuse this reply too, but with a plain null; testing here first lets
    // the caller get a message of its own for it.
    if (int64_t(reply.GetSize()) > kTreeReplyLimit) return TellReplyTooLarge(message);
    // A Xerces document is freed through release(), not delete, hence the custom deleter. It runs
    // on each way out, after the message has been copied from the tree.
    std::unique_ptr<xercesc::DOMDocument, void (*)(xercesc::DOMDocument*)> document(
        ParseXMLReply(reply), [](xercesc::DOMDocument* d) {
            if (d) d->release();
        });
    if (!document || !document->getDocumentElement()) return 0;
    ZTString errorNumber;
    ReadXMLAttribute(errorNumber, document->getDocumentElement(), "errno");
    const int32_t status = ReplyStatusOfErrno(errorNumber);
    // Only a status other than 1 fills the message; on success it stays empty from the Clear
    // above.
    if (status != 1) GetXMLElementTextByTag(message, document.get(), "message");
    return status;
}

int32_t ReplyStatusOfErrno(const ZTString& errorNumber) {
    const std::u16string_view e = errorNumber.GetView();
    return e == u"0" ? 1 : e == u"9000" ? 9000 : e == u"1000" ? -1 : 0;
}

// Searches the whole document, at any depth, and takes the first match in document order. The cast
// to an element holds because this lookup returns elements only.
void GetXMLElementTextByTag(ZTString& out, const xercesc::DOMDocument* document, const char* tagName) {
    out.Clear();
    if (!document) return;
    const std::u16string tag = Wide(tagName);
    const xercesc::DOMNodeList* list = document->getElementsByTagName(reinterpret_cast<const XMLCh*>(tag.c_str()));
    if (!list || list->getLength() == 0) return;
    out = ElementText(*static_cast<const DOMElement*>(list->item(0)));
}

void ReadXMLAttribute(ZTString& out, const DOMElement* element, const char* name) {
    out.Clear();
    if (!element) return;
    const std::u16string wide = Wide(name);
    // Xerces returns an empty string for an attribute that is not there, so a missing and an empty
    // attribute look the same to callers.
    Cut(out, View(element->getAttribute(reinterpret_cast<const XMLCh*>(wide.c_str()))));
}

bool ReadWholeNumber(int64_t& out, const ZTString& text) {
    ZTRational value(0);
    if (!ParseDecimal(value, text)) return false;
    // Integer division drops the fraction toward zero: "12.75" is 51/4 and gives 12, "-1.5" is
    // -3/2 and gives -1.
    out = value.numerator() / value.denominator();
    return true;
}

int64_t ParseWholeNumber(const ZTString& text) {
    int64_t value = 0;
    return ReadWholeNumber(value, text) ? value : 0;
}

void ReadXMLElementText(ZTString& out, const DOMElement& element) { out = ElementText(element); }
ZTString ReadXMLElementText(const DOMElement& element) { return ElementText(element); }

bool IsXMLData(const ZTData& data) {
    // The length is tested first so that five bytes can be read. The match is exact: a byte order
    // mark or blank before the declaration makes it false.
    return data.GetSize() >= 5 && std::string_view(reinterpret_cast<const char*>(data.GetBytes()), 5) == "<?xml";
}

bool IsXMLFile(const ZTString& path) {
    // A file too short for the five bytes is answered without being opened.
    if (GetFileSizeOfPath(path) < 5) return false;
    ZTFileHandle file(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
    char head[5] = {};
    return file.Read(head, 5) == 5 && std::string_view(head, 5) == "<?xml";
}

bool GetJSONString(const ZTJSONObject& object, ZTString& out, const ZTString& key) {
    const ZTJSONValue v = object.GetValue(key);
    if (v.GetType() != ZTJSONValue::kTypeString) return false;
    out = v.GetString();
    return true;
}

// The value is narrowed to 32 bits; for ids use GetJSONIntegerText, which keeps them whole.
bool GetJSONInteger(const ZTJSONObject& object, int32_t& out, const ZTString& key) {
    const ZTJSONValue v = object.GetValue(key);
    if (v.GetType() != ZTJSONValue::kTypeNumber) return false;
    out = int32_t(v.GetInteger());
    return true;
}

bool GetJSONBoolean(const ZTJSONObject& object, int32_t& out, const ZTString& key) {
    const ZTJSONValue v = object.GetValue(key);
    if (v.GetType() != ZTJSONValue::kTypeBoolean) return false;
    out = v.GetBoolean() ? 1 : 0;
    return true;
}

bool ReadJSONReply(ZTJSONValue& out, const std::shared_ptr<ZTStream>& reply) {
    // A null stream counts as a failed read, and the size is tested before any of it is parsed.
    if (!reply || reply->GetSize() > kTreeReplyLimit) return false;
    return ReadJSON(out, reply);
}

bool GetJSONIntegerText(const ZTJSONObject& object, ZTString& out, const ZTString& key) {
    const ZTJSONValue v = object.GetValue(key);
    if (v.GetType() != ZTJSONValue::kTypeNumber) return false;
    // Ids are 64-bit: the whole number, never its lower 32 bits.
    out = ZTString(std::to_string(v.GetInteger()).c_str());
    return true;
}

void GetServiceAddress(ZTString& out, uint32_t id) {
    out.Clear();
    GetResourceString(out, id, GetFrameworkResource());
}

// The address string serves as the format and the locale as its argument, so the resource must
// keep its placeholder.
void GetLocalizedServiceURL(ZTString& out, int32_t stringId) {
    ZTString address, locale;
    GetServiceAddress(address, uint32_t(stringId));
    GetUILocale(locale);
    ZTString::Format(out, address, locale);
}

ZTMTemporaryFilePath::ZTMTemporaryFilePath(const ZTString& path) : m_file(path) {}

// Nothing to do by hand: destroying m_file, which was never committed, removes the file.
ZTMTemporaryFilePath::~ZTMTemporaryFilePath() = default;

} // namespace Zantor
