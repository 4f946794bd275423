#pragma once
// Attributed strings over rich text: the attributes of each unit read from the rich string's runs with a
// default font, and for the text of an input also its display scale, text colour, writing direction and
// automatic horizontal-in-vertical runs. Each copies what it reads when made; later edits need a new one.
#include <cstdint>
#include <memory>

#include "framework/document/text/ZTAttributedString.h"
#include "framework/foundation/ZTColor.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/text/ZTRichString.h"

namespace Zantor {

class ZTRichTextInput;

// The default face of rich text: the installed font list's, or the framework's when no list is installed.
ZTString GetRichTextDefaultFaceName();

std::shared_ptr<ZTAttributedString> CreateAttributedStringFromRichString(const ZTRichString& rich,
                                                                         const ZTFont& font);

// What the text of a text input reads from it.
struct SRichTextInputValues {
    ZTRichString rich;
    ZTFont font;
    // The display scale.
    double scale = 1.0;
    ZTRGBColor textColor;
    int32_t vertical = 0;
    // The longest run of qualifying characters set horizontally in vertical text; 0 takes the runs from
    // the rich string.
    int32_t tateChuYokoLimit = 0;
};

std::shared_ptr<ZTAttributedString> CreateAttributedStringFromRichTextInputValues(const SRichTextInputValues& values);

// The text of an input as it stands: its rich string and font, display scale, text colour, writing
// direction and automatic horizontal-in-vertical limit.
std::shared_ptr<ZTAttributedString> CreateAttributedStringFromRichTextInput(ZTRichTextInput& input);

// One space that measures the caret at a text position: the face and size in force there, no advance.
std::shared_ptr<ZTAttributedString> CreateCaretAttributedString(const ZTRichString& rich, const ZTFont& font,
                                                                double scale, int32_t position);
std::shared_ptr<ZTAttributedString> CreateCaretAttributedString(ZTRichTextInput& input, int32_t position);

} // namespace Zantor
