#pragma once
// The book-binding description: how the pages of a book laid out outside the program are bound, how large
// the book is and where its page and spine images lie, read from the binding XML file into one record
// whose constructor holds every default. The reader and its element readers live here; interpreting the
// record is the book's business (ZTBookViewerBook).
#include <xercesc/util/XercesDefs.hpp>

#include <array>
#include <cstdint>

#include "framework/foundation/ZTString.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace Zantor {

struct SBookViewerBindingPage {
    int32_t Number = 0;
    ZTString ImagePath;
    // Pixels of the image file, right and bottom exclusive; empty means the whole image.
    int32_t CropTop = 0;
    int32_t CropLeft = 0;
    int32_t CropRight = 0;
    int32_t CropBottom = 0;
};

struct SBookViewerBindingDescription {
    static constexpr int32_t kPageCapacity = 1000;
    static constexpr double kDefaultWidth = 210.0;
    static constexpr double kDefaultHeight = 297.0;
    static constexpr double kDefaultCoverThickness = 0.17;
    static constexpr double kDefaultVolumeThickness = 0.14;

    ZTString ContentsName;
    std::array<SBookViewerBindingPage, kPageCapacity> Pages{};
    ZTString SpineImagePath;
    int32_t SpineCropTop = 0;
    int32_t SpineCropLeft = 0;
    int32_t SpineCropRight = 0;
    int32_t SpineCropBottom = 0;
    uint8_t Bind = 1;
    uint8_t Start = 0;
    double BookWidth = kDefaultWidth;
    double BookHeight = kDefaultHeight;
    double CoverThickness = kDefaultCoverThickness;
    double VolumeThickness = kDefaultVolumeThickness;
    // The number of pages read minus 1.
    int32_t LastPageIndex = 0;

    // True when the whole document was read; false on any failure, the record keeping what was stored
    // before it.
    bool ReadBindingXML(const ZTString& path);
};

// The process's start of the XML library; false when the library refuses.
bool InitializeXmlForBookViewer();

// The value of the element's first text child; empty without one.
void GetElementText(ZTString& out, const xercesc::DOMElement* element);
// 0 when the element's name equals the name exactly.
int32_t IsElementNamed(const xercesc::DOMElement* element, const char* name);
// The element's text through the decimal rules; false (out unchanged) when it is not a number. Integers
// take the quotient truncated toward zero, held to 32 bits; a flag is 1 for a non-zero integer part.
bool ReadElementInteger(int32_t& out, const xercesc::DOMElement* element);
bool ReadElementReal(double& out, const xercesc::DOMElement* element);
bool ReadElementFlag(uint8_t& out, const xercesc::DOMElement* element);
// False when the attribute is absent or not a number.
bool ReadAttributeInteger(int32_t& out, const xercesc::DOMElement* element, const char* name);

} // namespace Zantor
