#pragma once
// What the content clients share while building a request and reading its XML reply: address pieces
// from outside text, name and value lists for bodies, reply documents that release themselves, and the
// walk over a root's child elements.
#include <cstdint>
#include <memory>
#include <string_view>

#include <xercesc/dom/DOMElement.hpp>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/HTTPSendServices.h"

namespace Zantor {

// One path segment from outside text (an id, a revision): nothing in it can leave the segment or start a
// query, so "/" is encoded too.
void AppendPathSegment(ZTString& url, const ZTString& segment);
// "name=value" with the value encoded, after "?" for the first parameter and "&" after that.
void AppendQueryParameter(ZTString& url, const char* name, const ZTString& value);

// Plain-text fields for a multipart body; each value is sent whole, whatever it contains.
struct SFormFields {
    ZTStringList names;
    ZTStringList values;
    void Add(const char* name, const ZTString& value);
    void AddNumber(const char* name, int64_t value);
};

struct SDocumentRelease {
    void operator()(xercesc::DOMDocument* document) const;
};
using ZTReplyDocument = std::unique_ptr<xercesc::DOMDocument, SDocumentRelease>;

bool TagIs(const xercesc::DOMElement& element, std::u16string_view tag);

template <class F>
void ForEachChildElement(const xercesc::DOMElement& parent, F f) {
    for (const xercesc::DOMElement* e = parent.getFirstElementChild(); e; e = e->getNextElementSibling()) f(*e);
}

// One XML reply: its document, root and the root's "errno" ("" when absent).
struct SXMLReply {
    ZTReplyDocument document;
    const xercesc::DOMElement* root = nullptr;
    ZTString errorNumber;
    bool tooLarge = false;  // refused unread for its length

    // False when the bytes or the file are no document with a root. A reply longer than limit, or a file
    // longer than the reply limit (ZTReplyLimitScope), is refused unread and marked tooLarge.
    bool Read(const ZTData& bytes, int64_t limit = kTreeReplyLimit);
    bool ReadFile(const ZTString& path, int64_t limit = kTreeReplyLimit);
    bool Succeeded() const { return errorNumber.GetView() == u"0"; }
    // Text of the first element with that tag in the document, or empty if no such element exists.
    void Text(ZTString& out, const char* tag) const;
};

// The common shape of a reply whose errors carry a "message": on "errno" "0" the reader's answer, else the
// message set and the code mapped; kReplyTooLargeResult with its message for a reply past limit; 0 for no
// document or anything thrown.
template <class Reader, class Map>
int32_t ReadReplyWithMessage(ZTString& message, const ZTData& bytes, Reader onSuccess, Map mapError,
                             int64_t limit = kTreeReplyLimit) {
    try {
        SXMLReply reply;
        if (!reply.Read(bytes, limit)) return reply.tooLarge ? TellReplyTooLarge(message) : 0;
        if (!reply.Succeeded()) {
            reply.Text(message, "message");
            return mapError(reply.errorNumber.GetView(), message);
        }
        return onSuccess(*reply.root);
    } catch (...) {
        return 0;
    }
}

// What a reply file read as a stream keeps: the root's tag and attribute, the text of the first element with
// a tag (all cut at kReplyTextLimit units), and whether the root has a child of another tag; memory stays
// flat whatever the file's size. The package documents (catalogs, information), whose size the user's
// content sets, are read so.
struct SXMLRootOfFile {
    bool hasAttribute = false;
    ZTString rootTag;
    ZTString attribute;
    ZTString text;
    bool hasChild = false;
};
// False when the file is no well-formed document with a root. textTag and childTag may be null.
bool ReadRootOfXMLFile(SXMLRootOfFile& out, const ZTString& path, const char* attribute, const char* textTag,
                       const char* childTag = nullptr);

// Path of the named file inside special folder 5 (temporary files).
void TemporaryFolderFile(ZTString& out, const char* name);

// A file that exists, is no folder and holds at least one byte.
bool IsNonEmptyFile(const ZTString& path) noexcept;

// The web API base address, or the alternative one.
void GetWebAPIBase(ZTString& out, bool alternate);

} // namespace Zantor
