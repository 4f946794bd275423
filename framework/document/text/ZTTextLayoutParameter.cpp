#include "framework/document/text/ZTTextLayoutParameter.h"

namespace Zantor {

const ZTTextLayoutParameter::WritingMode& ZTTextLayoutParameter::Vertical() {
    static const WritingMode mode = std::make_shared<const ZTString>("vert");
    return mode;
}

const ZTTextLayoutParameter::WritingMode& ZTTextLayoutParameter::Horizontal() {
    static const WritingMode mode = std::make_shared<const ZTString>("horz");
    return mode;
}

const ZTTextLayoutParameter::WritingMode& ZTTextLayoutParameter::RubyVertical() {
    static const WritingMode mode = std::make_shared<const ZTString>("ruby-vert");
    return mode;
}

const ZTTextLayoutParameter::WritingMode& ZTTextLayoutParameter::RubyHorizontal() {
    static const WritingMode mode = std::make_shared<const ZTString>("ruby-horz");
    return mode;
}

const ZTTextLayoutParameter::WritingMode& ZTTextLayoutParameter::TateChuYoko() {
    static const WritingMode mode = std::make_shared<const ZTString>("tatechuyoko");
    return mode;
}

} // namespace Zantor
