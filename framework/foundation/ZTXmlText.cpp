/*
 * Carries text, integers and booleans between the framework's strings and the Xerces DOM, and
 * writes finished documents to disk. The readers are layered: the boolean reader calls the integer
 * one, which converts what the narrow reader made from the framework string copied off the node.
 * The setters run the other way, from a number to text to a framework string. Names given as 8-bit
 * text are transcoded for the span of one call, so the library must have been started through
 * InitializeXml before any of this is used.
 */
#include "framework/foundation/ZTXmlText.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <locale>
#include <memory>
#include <mutex>
#include <sstream>

#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTData.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor {

using namespace xercesc;

namespace {

// An 8-bit name in the library's own text, released on leaving.
class XmlName {
public:
    explicit XmlName(const char* name) : m_text(XMLString::transcode(name)) {}
    ~XmlName() { XMLString::release(&m_text); }
    XmlName(const XmlName&) = delete;
    XmlName& operator=(const XmlName&) = delete;
    const XMLCh* Get() const { return m_text; }

private:
    // Allocated by transcode from the library's memory, so it goes back through XMLString::release
    // and not delete. A copy would release it a second time, hence the deleted copy operations.
    XMLCh* m_text;
};

ZTString FromSystemCodePage(const char* bytes, size_t count) {
    ZTString out;
    SystemCodePageToString(out, bytes, int32_t(count));
    return out;
}

std::string ToSystemCodePage(const ZTString& text) {
    if (IsEmpty(text)) return {};
    ZTData bytes;
    StringToSystemCodePage(bytes, text);
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize()));
}

ZTString FromXml(const XMLCh* text) {
    ZTString out;
    // The length counts 16-bit units, so a character outside the basic plane counts as two. A null
    // pointer gives an empty string.
    if (text) out.Assign(text, int32_t(XMLString::stringLen(text)));
    return out;
}

bool ParseInt(const std::string& text, int& out) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    int32_t value = 0;
    stream >> value;
    // A number outside the 32-bit range also sets the fail state: "12px" gives 12, while
    // "3000000000" and "" are refused. On refusal out keeps its former value.
    if (stream.fail()) return false;
    out = value;
    return true;
}

std::string IntText(int value) {
    std::ostringstream stream;
    // Under a global locale that groups digits, 1234 could come out as "1,234", which ParseInt
    // would read back as 1.
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

} // namespace

ZTXmlText::ZTXmlText(const char* text) {
    // The length of a null pointer cannot be taken, so null skips the conversion and leaves the
    // text empty.
    if (text) m_text = FromSystemCodePage(text, std::char_traits<char>::length(text));
}

ZTXmlText::ZTXmlText(const std::string& text) : m_text(FromSystemCodePage(text.data(), text.size())) {}

bool InitializeXml() {
    static std::mutex lock;
    static bool started = false;
    // Held across the start itself, so a thread that arrives meanwhile waits and then finds
    // started set, instead of starting the library a second time.
    std::lock_guard<std::mutex> hold(lock);
    if (started) return true;
    try {
        XMLPlatformUtils::Initialize("en_US");
        started = true;
    } catch (const XMLException&) {
    }
    return started;
}

bool FindXmlTextChild(const DOMNode* node, const XMLCh*& text) {
    text = nullptr;
    // Looks at direct children and stops at the first text node. In <a><b>x</b>y</a> the text of a
    // is "y"; a CDATA section has a node type of its own and is passed over.
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::TEXT_NODE) {
            text = child->getNodeValue();
            return true;
        }
    }
    return false;
}

bool GetXmlElementText(const DOMElement* element, ZTString& out) {
    out.Clear();
    const XMLCh* text = nullptr;
    if (!FindXmlTextChild(element, text)) return false;
    out = FromXml(text);
    return true;
}

bool GetXmlAttribute(const DOMElement* element, const char* name, ZTString& out) {
    const XmlName xmlName(name);
    const XMLCh* value = element->getAttribute(xmlName.Get());
    if (!value) return false;
    out = FromXml(value);
    return true;
}

bool GetXmlElementTextNarrow(const DOMElement* element, std::string& out) {
    ZTString text;
    const bool found = GetXmlElementText(element, text);
    // Runs even when no text was found, so out is then emptied. The attribute version below leaves
    // out untouched when it answers false.
    out = ToSystemCodePage(text);
    return found;
}

bool GetXmlAttributeNarrow(const DOMElement* element, const char* name, std::string& out) {
    ZTString text;
    if (!GetXmlAttribute(element, name, text)) return false;
    out = ToSystemCodePage(text);
    return true;
}

bool GetXmlAttributeInt(const DOMElement* element, const char* name, int& out) {
    std::string text;
    if (!GetXmlAttributeNarrow(element, name, text)) return false;
    // An absent attribute arrives here as an empty text, which does not parse, so the integer
    // reader answers false where GetXmlAttribute answers true.
    return ParseInt(text, out);
}

bool GetXmlElementTextInt(const DOMElement* element, int& out) {
    std::string text;
    if (!GetXmlElementTextNarrow(element, text)) return false;
    return ParseInt(text, out);
}

bool GetXmlElementTextBool(const DOMElement* element, bool& out) {
    int value = 0;
    if (!GetXmlElementTextInt(element, value)) return false;
    // Any integer but zero counts as true, "2" and "-1" included. The word "true" is no integer:
    // it fails above and leaves out unchanged.
    out = value != 0;
    return true;
}

void SetXmlAttribute(DOMElement* element, const char* name, const ZTString& value) {
    const XmlName xmlName(name);
    element->setAttribute(xmlName.Get(), value.GetBuffer());
}

void SetXmlAttribute(DOMElement* element, const char* name, const ZTXmlText& value) {
    // GetString returns a ZTString, which selects the overload above rather than this one again.
    SetXmlAttribute(element, name, value.GetString());
}

DOMElement* XmlAppendChild(DOMElement* element, const char* name) {
    if (!element) return nullptr;
    DOMDocument* document = element->getOwnerDocument();
    if (!document) return nullptr;
    DOMElement* child = nullptr;
    {
        const XmlName xmlName(name);
        // A DOM node can be appended only inside the document that created it, so the parent's own
        // document makes the child. That document also owns it: the caller must not delete the
        // returned pointer.
        child = document->createElement(xmlName.Get());
    }
    element->appendChild(child);
    return child;
}

void XmlSetAttribute(DOMElement* element, const char* name, const XMLCh* value) {
    const XmlName xmlName(name);
    element->setAttribute(xmlName.Get(), value);
}

bool IsXmlText(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x20) {
            if (c != u'\t' && c != u'\n' && c != u'\r') return false;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate needs its low half right behind it: D83D DE00 passes, D83D followed
            // by a letter or by the end of the text does not.
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            // Steps over the low half just checked; on the next round it would be refused as
            // unpaired.
            ++i;
        } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            return false;
        }
    }
    return true;
}

void SetXmlAttributeBool(DOMElement* element, const char* name, bool value) {
    SetXmlAttribute(element, name, ZTString(value ? "1" : "0"));
}

void SetXmlAttributeInt(DOMElement* element, const char* name, int value) {
    SetXmlAttribute(element, name, ZTXmlText(IntText(value)));
}

// setTextContent replaces whatever children the element has, elements included, so set the text
// before appending children.
void SetXmlElementText(DOMElement* element, const ZTString& text) { element->setTextContent(text.GetBuffer()); }

void SetXmlElementTextBool(DOMElement* element, bool value) { SetXmlElementText(element, ZTString(value ? "1" : "0")); }

void SetXmlElementTextInt(DOMElement* element, int value) {
    SetXmlElementText(element, ZTXmlText(IntText(value)).GetString());
}

namespace {

// Every byte, or false; the file is synced and its close checked, since a close can still report
// bytes that never reached the disk.
bool WriteWholeFile(const std::string& path, const XMLByte* bytes, XMLSize_t count) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return false;
    bool ok = true;
    for (XMLSize_t done = 0; ok && done < count;) {
        // write may take fewer bytes than asked, so the next round goes on from done. An
        // interrupted call is repeated with nothing counted, and a result of 0 counts as failure,
        // which keeps the loop from spinning.
        const ssize_t n = write(fd, bytes + done, count - done);
        if (n > 0) done += XMLSize_t(n);
        else if (n < 0 && errno == EINTR) continue;
        else ok = false;
    }
    if (ok && fsync(fd) != 0) ok = false;
    // Reached after a failed write or sync too, so the descriptor is given back on those paths as
    // well.
    if (close(fd) != 0) ok = false;
    return ok;
}

} // namespace

bool WriteXmlFile(DOMDocument* document, const ZTString& path) {
    bool written = false;
    // Declared outside the try block, so that the releases further down can reach whatever was
    // created before an exception.
    DOMLSSerializer* serializer = nullptr;
    DOMLSOutput* output = nullptr;
    try {
        DOMImplementation* implementation = document->getImplementation();
        serializer = static_cast<DOMImplementationLS*>(implementation)->createLSSerializer();
        output = static_cast<DOMImplementationLS*>(implementation)->createLSOutput();
        const std::string unixPath = w32c::ToUnixPath(path.GetView(), true);
        // An empty result means there is no path to write to. Nothing is serialized then and the
        // answer stays false, but the document is still released.
        if (!unixPath.empty()) {
            // Into memory first: the library's file target keeps the failure of its last write to itself.
            MemBufFormatTarget target;
            output->setByteStream(&target);
            serializer->getDomConfig()->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
            // The file is opened, and its old content dropped, only after serialization has
            // succeeded. A document the writer throws on leaves an existing file as it was.
            written = serializer->write(document, output) &&
                      WriteWholeFile(unixPath, target.getRawBuffer(), target.getLen());
        }
    } catch (...) {
        written = false;
    }
    try {
        if (serializer) serializer->release();
        if (output) output->release();
        document->release();
    } catch (...) {
        written = false;
    }
    return written;
}

bool ExtractZipToFolder(const ZTString& archivePath, const ZTString& folderPath, ZTStringList* paths) {
    // Gathered in a separate list that is dropped on failure, so the entries the caller already
    // has never mix with a partial result.
    ZTStringList made;
    if (!ExtractZipNoThrow(archivePath, paths ? &made : nullptr, folderPath)) return false;
    if (paths) paths->insert(paths->end(), made.begin(), made.end());
    return true;
}

} // namespace Zantor
