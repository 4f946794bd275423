#pragma once
// Shared reply-reading pieces of the web-service clients: the cloud content record with its files, the readers of XML content elements and of the status every XML reply carries, small readers of
// XML and JSON values, the owner of a temporary reply file, and service addresses from module strings.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTXmlText.h"

namespace Zantor {

// The service's content types of documents, as its listings, downloads, uploads and deletions name them.
inline constexpr const char* kCloudDocumentContentTypes[] = {"content", "tamvoro", "tdv"};

class ZTJSONObject;
class ZTJSONValue;
class ZTStream;

struct SCloudFileInfo {
    ZTString path;        // local relative path (".\\a\\b")
    ZTString serverDate;  // "lastModified"
    ZTString localDate;
    ZTString hash;
    ZTString versionId;   // "versionId"
    int64_t size = 0;
    bool sizeListed = false;  // the service named the size
    ZTString key{};           // the service's own key, as listed ("a/b"); empty for an entry made here
};

struct SCloudContentInfo {
    ZTString resourceId;
    ZTString name;
    ZTString contentId;
    ZTString revision;
    ZTString key;
    ZTString contentType;
    ZTString contentSubType;
    ZTString thumbnailUrl;
    int64_t size = 0;
    ZTString owner;
    ZTString acl;
    ZTString createdAt;
    ZTString updatedAt;
    int32_t permit = 0;
    int32_t husk = 0;
    ZTString dataVersion;
    ZTString subPath;
    ZTString basePath;
    int32_t lock = 0;
    int32_t enable = 0;
    std::vector<ZTString> ownerHistory;
    std::vector<SCloudFileInfo> files;
};

// Reply text longer than this many units is cut.
constexpr int32_t kReplyTextLimit = 20000;

// The text fields of a content record, by the tag of the element that holds each.
struct SContentTextField {
    const char16_t* tag;
    ZTString SCloudContentInfo::*field;
};
const std::vector<SContentTextField>& ContentRecordTextFields();
void ParseContentRecord(SCloudContentInfo& record, const xercesc::DOMElement& content);
// What a reply's "errno" says: "0" 1, "9000" 9000, "1000" -1, anything else 0.
int32_t ReplyStatusOfErrno(const ZTString& errorNumber);
// ParseXMLReplyStatus: the status of the reply's root; message gets the first "message" element's text otherwise.
int32_t ParseXMLReplyStatus(ZTString& message, const ZTData& reply);
// The longest reply read as a document tree, which costs some fifty times its text: the replies read so
// carry a status and a few fields, far below it.
inline constexpr int64_t kTreeReplyLimit = int64_t(1) << 20;
// Listings and upload replies, which carry content records with their whole file lists (some 130 bytes a
// file), are read as a stream instead (ContentRecordsReader.h), up to the transport's reply limit.
// The reply parsed from memory by the guarded parser; null when it is not a document or longer than limit.
// Release it.
xercesc::DOMDocument* ParseXMLReply(const ZTData& reply, int64_t limit = kTreeReplyLimit);
void GetXMLElementTextByTag(ZTString& out, const xercesc::DOMDocument* document, const char* tagName);
void ReadXMLAttribute(ZTString& out, const xercesc::DOMElement* element, const char* name);
// Decimal text read as a whole number, any fractional digits dropped; 0 for non-numeric text.
int64_t ParseWholeNumber(const ZTString& text);
// The same, false (out untouched) for non-numeric text.
bool ReadWholeNumber(int64_t& out, const ZTString& text);
inline bool ReadWholeNumber(int32_t& out, const ZTString& text) {
    int64_t value = 0;
    if (!ReadWholeNumber(value, text)) return false;
    out = int32_t(value);
    return true;
}
// The element's text: its first text-node child, cut; empty without one.
void ReadXMLElementText(ZTString& out, const xercesc::DOMElement& element);
ZTString ReadXMLElementText(const xercesc::DOMElement& element);
bool IsXMLData(const ZTData& data);
// Throws ZTFileException 201 if there is no such file.
bool IsXMLFile(const ZTString& path);

bool GetJSONString(const ZTJSONObject& object, ZTString& out, const ZTString& key);
bool GetJSONInteger(const ZTJSONObject& object, int32_t& out, const ZTString& key);
bool GetJSONBoolean(const ZTJSONObject& object, int32_t& out, const ZTString& key);
bool GetJSONIntegerText(const ZTJSONObject& object, ZTString& out, const ZTString& key);
// A JSON reply read as a value tree, which costs many times its text: false for one longer than
// kTreeReplyLimit, as for one that is no JSON.
bool ReadJSONReply(ZTJSONValue& out, const std::shared_ptr<ZTStream>& reply);

// The module string of a service address in the framework package.
void GetServiceAddress(ZTString& out, uint32_t id);
// The same, a template with one "%s", filled with the UI locale.
void GetLocalizedServiceURL(ZTString& out, int32_t stringId);

// A file for a reply: a fresh sibling of the wanted path, made at once; whatever was written there is
// deleted when the object goes.
class ZTMTemporaryFilePath {
public:
    // Throws ZTFileException 300 if path names a folder.
    explicit ZTMTemporaryFilePath(const ZTString& path);
    virtual ~ZTMTemporaryFilePath();
    ZTMTemporaryFilePath(const ZTMTemporaryFilePath&) = delete;
    ZTMTemporaryFilePath& operator=(const ZTMTemporaryFilePath&) = delete;

    const ZTString& GetPath() const noexcept { return m_file.GetWritePath(); }

private:
    ZTTemporaryFilePath m_file;  // never committed
};

} // namespace Zantor
