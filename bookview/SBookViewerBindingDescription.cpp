/*
 * Parses a binding XML file into a DOM tree and copies the known elements under its root into a
 * fixed-size record. ReadBindingXML sends the root's children by tag name to ReadStory, ReadPage
 * or ReadCover, which hand the leaf elements to the typed readers. Those turn text into an exact
 * ratio first and write their output only when it parses, so a missing or unreadable number leaves
 * the record's earlier value, which is the default in a fresh record. Elements with other names
 * are skipped.
 */
#include "bookview/SBookViewerBindingDescription.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLException.hpp>

#include <boost/rational.hpp>

#include <algorithm>
#include <limits>
#include <memory>

#include "bookview/ZTBookViewerInputSourcePrivate.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/foundation/ZTXmlText.h"

namespace Zantor {

using namespace xercesc;

namespace {

// Empty text is refused before ParseDecimal is asked, so an empty element counts as no number.
bool ReadNumber(ZTRational& out, const ZTString& text) { return text.GetLength() > 0 && ParseDecimal(out, text); }

// -7/2 gives -3, and 3000000000 is held at 2147483647.
int32_t IntegerPart(const ZTRational& value) {
    // C++ division truncates toward zero, as the integer part of the ratio asks.
    const int64_t quotient = value.numerator() / value.denominator();
    return int32_t(std::clamp<int64_t>(quotient, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Visits direct children only, in document order, passing over the text and comments between tags.
// The parent must not be null.
template <class F>
void ForEachChildElement(const DOMElement* parent, F&& f) {
    for (const DOMNode* node = parent->getFirstChild(); node; node = node->getNextSibling())
        if (node->getNodeType() == DOMNode::ELEMENT_NODE) f(static_cast<const DOMElement*>(node));
}

// The edges run top, left, right, bottom and are all plain integers, so a call that swaps two
// still compiles. The path is replaced even by empty text, while a missing attribute leaves its
// edge unchanged.
void ReadImagePath(const DOMElement* element, ZTString& path, int32_t& top, int32_t& left, int32_t& right,
                   int32_t& bottom) {
    GetElementText(path, element);
    ReadAttributeInteger(top, element, "top");
    ReadAttributeInteger(left, element, "left");
    ReadAttributeInteger(bottom, element, "bottom");
    ReadAttributeInteger(right, element, "right");
}

// The elements may come in any order; a repeated one overwrites the earlier value if it parses.
void ReadStory(SBookViewerBindingDescription& d, const DOMElement* story) {
    ForEachChildElement(story, [&](const DOMElement* e) {
        if (IsElementNamed(e, "Bind") == 0) ReadElementFlag(d.Bind, e);
        else if (IsElementNamed(e, "Start") == 0) ReadElementFlag(d.Start, e);
        else if (IsElementNamed(e, "BookWidth") == 0) ReadElementReal(d.BookWidth, e);
        else if (IsElementNamed(e, "BookHeight") == 0) ReadElementReal(d.BookHeight, e);
        else if (IsElementNamed(e, "CoverThickness") == 0) ReadElementReal(d.CoverThickness, e);
        else if (IsElementNamed(e, "VolumeThickness") == 0) ReadElementReal(d.VolumeThickness, e);
        else if (IsElementNamed(e, "ContentsName") == 0) GetElementText(d.ContentsName, e);
    });
}

void ReadPage(SBookViewerBindingPage& page, const DOMElement* element) {
    ForEachChildElement(element, [&](const DOMElement* e) {
        if (IsElementNamed(e, "Number") == 0) ReadElementInteger(page.Number, e);
        else if (IsElementNamed(e, "ImagePath") == 0)
            ReadImagePath(e, page.ImagePath, page.CropTop, page.CropLeft, page.CropRight, page.CropBottom);
    });
}

// An image path counts only at Cover / Spine / ImagePath; one placed directly under Cover is
// ignored.
void ReadCover(SBookViewerBindingDescription& d, const DOMElement* cover) {
    ForEachChildElement(cover, [&](const DOMElement* spine) {
        if (IsElementNamed(spine, "Spine") != 0) return;
        ForEachChildElement(spine, [&](const DOMElement* e) {
            if (IsElementNamed(e, "ImagePath") == 0)
                ReadImagePath(e, d.SpineImagePath, d.SpineCropTop, d.SpineCropLeft, d.SpineCropRight,
                              d.SpineCropBottom);
        });
    });
}

// Xerces documents are given back through release(), so unique_ptr needs its own deleter.
struct DocumentRelease {
    void operator()(DOMDocument* document) const { document->release(); }
};

} // namespace

bool InitializeXmlForBookViewer() { return InitializeXml(); }

void GetElementText(ZTString& out, const DOMElement* element) {
    const XMLCh* text = nullptr;
    // Cleared first, so an element without text cannot leave the caller's old string behind.
    out.Clear();
    if (element && FindXmlTextChild(element, text) && text)
        out = ZTString(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}

// Zero means equal, as with strcmp, so callers test for == 0. A null element counts as different.
int32_t IsElementNamed(const DOMElement* element, const char* name) {
    const XMLCh* own = element ? element->getTagName() : nullptr;
    if (!own) return 1;
    size_t i = 0;
    for (; name[i] && own[i]; ++i)
        if (char16_t(own[i]) != char16_t(static_cast<unsigned char>(name[i]))) return 1;
    // Both names must end together; otherwise Page would match a longer tag that starts with it.
    return name[i] == 0 && own[i] == 0 ? 0 : 1;
}

bool ReadElementInteger(int32_t& out, const DOMElement* element) {
    ZTString text;
    GetElementText(text, element);
    ZTRational value;
    if (!ReadNumber(value, text)) return false;
    out = IntegerPart(value);
    return true;
}

bool ReadElementReal(double& out, const DOMElement* element) {
    ZTString text;
    GetElementText(text, element);
    ZTRational value;
    if (!ReadNumber(value, text)) return false;
    // Converted before dividing: 1/2 must give 0.5, not the integer quotient 0.
    out = double(value.numerator()) / double(value.denominator());
    return true;
}

// The fraction is dropped before the test, so 0.5 reads as 0, while 2 and -1 both read as 1.
bool ReadElementFlag(uint8_t& out, const DOMElement* element) {
    int32_t value = 0;
    if (!ReadElementInteger(value, element)) return false;
    out = value != 0 ? 1 : 0;
    return true;
}

bool ReadAttributeInteger(int32_t& out, const DOMElement* element, const char* name) {
    // Widens the name char by char, which suits ASCII names; the copy must outlive the lookup
    // below.
    std::u16string wide(name, name + std::char_traits<char>::length(name));
    const DOMAttr* attribute = element->getAttributeNode(reinterpret_cast<const XMLCh*>(wide.c_str()));
    if (!attribute) return false;
    const ZTString text(std::u16string_view(reinterpret_cast<const char16_t*>(attribute->getValue())));
    ZTRational value;
    if (!ReadNumber(value, text)) return false;
    out = IntegerPart(value);
    return true;
}

bool SBookViewerBindingDescription::ReadBindingXML(const ZTString& path) {
    if (!InitializeXmlForBookViewer()) return false;
    try {
        auto parser = CreateXmlParser();
        ZTBookViewerInputSourcePrivate source(path);
        ZTBookViewerDomErrorHandler handler;
        // Owned from here on, so the document is also released when ThrowIfReported throws.
        std::unique_ptr<DOMDocument, DocumentRelease> document(parser->ParseSource(source, handler));
        handler.ThrowIfReported();
        // The parser loads nothing from outside; a document that names an outside definition is not read
        // as if it had none.
        const DOMDocumentType* type = document->getDoctype();
        if (type && ((type->getSystemId() && *type->getSystemId()) || (type->getPublicId() && *type->getPublicId())))
            return false;
        const DOMElement* root = document->getDocumentElement();
        if (!root) return false;
        // Starting at -1 makes a document without Page elements store LastPageIndex = -1, and a
        // loop up to that index runs zero times.
        int32_t pageCounter = -1;
        ForEachChildElement(root, [&](const DOMElement* e) {
            if (IsElementNamed(e, "Story") == 0) {
                ReadStory(*this, e);
            } else if (IsElementNamed(e, "Page") == 0) {
                // Pages after the 1000th are skipped, and the read still succeeds.
                if (pageCounter + 1 >= kPageCapacity) return;
                ++pageCounter;
                ReadPage(Pages[size_t(pageCounter)], e);
            } else if (IsElementNamed(e, "Cover") == 0) {
                ReadCover(*this, e);
            }
        });
        LastPageIndex = pageCounter;
        return true;
    } catch (const ZTException&) {
        // The guarded parser's refusal (not well-formed, outside references, entity cap) or a file failure.
        return false;
    } catch (const ZTBookViewerDOMExceptionPrivate&) {
        // A warning or an error the library reported.
        return false;
    } catch (const XMLException&) {
        return false;
    } catch (const DOMException&) {
        return false;
    }
}

} // namespace Zantor
