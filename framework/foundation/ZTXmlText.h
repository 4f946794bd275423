#pragma once
// Helpers that every XML reader and writer shares: the library's lifetime, attributes and element text as
// framework strings, 8-bit strings, integers and booleans, and writing a document to a file. Include
// only where XML is handled: it brings the library's declarations.
#include <xercesc/util/XercesDefs.hpp>

#include <string>
#include <string_view>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
class DOMElement;
class DOMDocument;
XERCES_CPP_NAMESPACE_END

namespace Zantor {

// Text handed to the setters: a ZTString, or 8-bit text in the system code page (null reads as empty).
class ZTXmlText {
public:
    ZTXmlText(const ZTString& text) : m_text(text) {}
    ZTXmlText(const char* text);
    ZTXmlText(const std::string& text);

    const ZTString& GetString() const noexcept { return m_text; }

private:
    ZTString m_text;
};

// Starts the library once for the process (the framework's start-up does it; other threads may be
// parsing at any time, so nothing ends it before the process does); later calls only answer whether it
// runs. False when it refuses, and the next call tries again.
bool InitializeXml();

// The first direct child of type text; its value belongs to the document.
bool FindXmlTextChild(const xercesc::DOMNode* node, const XMLCh*& text);
bool GetXmlElementText(const xercesc::DOMElement* element, ZTString& out);
// An absent attribute reads as true with an empty text (the library's answer).
bool GetXmlAttribute(const xercesc::DOMElement* element, const char* name, ZTString& out);
bool GetXmlElementTextNarrow(const xercesc::DOMElement* element, std::string& out);
bool GetXmlAttributeNarrow(const xercesc::DOMElement* element, const char* name, std::string& out);
// Decimal text read as by a standard stream: leading blanks skipped, trailing text ignored.
bool GetXmlAttributeInt(const xercesc::DOMElement* element, const char* name, int& out);
bool GetXmlElementTextInt(const xercesc::DOMElement* element, int& out);
bool GetXmlElementTextBool(const xercesc::DOMElement* element, bool& out);

// The setters pass the library's exceptions on.
void SetXmlAttribute(xercesc::DOMElement* element, const char* name, const ZTString& value);
void SetXmlAttribute(xercesc::DOMElement* element, const char* name, const ZTXmlText& value);
void SetXmlAttributeBool(xercesc::DOMElement* element, const char* name, bool value);
void SetXmlAttributeInt(xercesc::DOMElement* element, const char* name, int value);
void SetXmlElementText(xercesc::DOMElement* element, const ZTString& text);
void SetXmlElementTextBool(xercesc::DOMElement* element, bool value);
void SetXmlElementTextInt(xercesc::DOMElement* element, int value);

// A new element of that name, appended as the last child; null for a null element or one outside a
// document.
xercesc::DOMElement* XmlAppendChild(xercesc::DOMElement* element, const char* name);
// The value in the library's own text.
void XmlSetAttribute(xercesc::DOMElement* element, const char* name, const XMLCh* value);

// True when XML 1.0 can hold the text: no control character but tab, line feed and carriage return, no
// unpaired surrogate, neither U+FFFE nor U+FFFF. The library's writer throws halfway through others.
bool IsXmlText(std::u16string_view text);

// Writes the document pretty-printed, then releases it, whatever happened. False when the file could not
// be written.
bool WriteXmlFile(xercesc::DOMDocument* document, const ZTString& path);

// Unpacks the archive into the folder ("/" taken as "\" in both paths) and appends the paths it made to
// paths (when given). False on any failure; paths then receive nothing.
bool ExtractZipToFolder(const ZTString& archivePath, const ZTString& folderPath, ZTStringList* paths);

} // namespace Zantor
