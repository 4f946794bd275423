#pragma once
// Text layout parameters. The writing modes are five shared constant strings, recognised by identity:
// a string that reads "vert" but was made elsewhere is no writing mode.
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTTextLayoutParameter {
public:
    using WritingMode = std::shared_ptr<const ZTString>;

    // "vert", "horz", "ruby-vert", "ruby-horz" and "tatechuyoko"; each made on first use, then shared.
    static const WritingMode& Vertical();
    static const WritingMode& Horizontal();
    static const WritingMode& RubyVertical();
    static const WritingMode& RubyHorizontal();
    static const WritingMode& TateChuYoko();
};

} // namespace Zantor
