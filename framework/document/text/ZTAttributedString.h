#pragma once
// Attributed strings: read-only text whose every unit answers the attributes that shape and place it.
// Nothing is stored per unit here: each attribute is a query by unit index, so strings can be computed
// from rich text, from other strings (parts, joins, scaling) or from constants. All are immutable and
// shared; composites keep their parts alive.
#include <cstdint>
#include <memory>

#include "framework/document/text/ZTTypeface.h"
#include "framework/foundation/SRange.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"
#include "framework/raster/ZTAffine.h"

namespace Zantor {

class ZTAttributedString;

// kind 0 not set (value 0), 1 relative (never scaled), 2 a length (scales with the text).
struct SAttributedLineSpacing {
    int32_t kind = 0;
    double value = 0;
    friend bool operator==(const SAttributedLineSpacing&, const SAttributedLineSpacing&) = default;
};

struct SAttributedRuby {
    SRange range{0, 0};
    std::shared_ptr<ZTAttributedString> ruby;
};

struct SAttributedRubyValue {
    SRange range{0, 0};
    double value = 0;
    friend bool operator==(const SAttributedRubyValue&, const SAttributedRubyValue&) = default;
};

// Every query but GetLength answers for the unit at the index (0 .. length - 1). Ranges are in units of
// the object asked.
class ZTAttributedRange {
public:
    virtual ~ZTAttributedRange() = default;
    virtual int32_t GetLength() const = 0;
    virtual std::shared_ptr<ZTTypeface> GetTypeface(int32_t index) const = 0;
    // The em size in the layout's length unit.
    virtual double GetSize(int32_t index) const = 0;
    // Per em (character scaling, italic shear); the layout multiplies it by the size.
    virtual SAffineMatrix GetTransform(int32_t index) const = 0;
    virtual ZTRGBColor GetColor(int32_t index) const = 0;
    virtual ZTChannel GetAlpha(int32_t index) const = 0;
    // Extra space after the character, a length.
    virtual double GetTracking(int32_t index) const = 0;
    // The share (0 to 1) of the side bearings taken off the advance.
    virtual double GetTsume(int32_t index) const = 0;
    virtual SAttributedLineSpacing GetLineSpacing(int32_t index) const = 0;
    virtual int32_t GetAlignment(int32_t index) const = 0;
    // 0 for ordinary text; 100, 101 or 102 for ruby text with a distribution mode.
    virtual int32_t GetRubyJustification(int32_t index) const = 0;
    // The run holding the index; length 0 when none.
    virtual SRange GetUnderlineRange(int32_t index) const = 0;
    virtual SRange GetStrikeoutRange(int32_t index) const = 0;
    virtual SRange GetTateChuYokoRange(int32_t index) const = 0;
    // The run laid sideways in vertical writing; a range without the index when none.
    virtual SRange GetSidewaysRange(int32_t index) const = 0;
    // 0 solid; otherwise the pen width of outlined characters.
    virtual double GetOutlineWidth(int32_t index) const = 0;
    virtual SAttributedRuby GetRuby(int32_t index) const = 0;
    // Along the line and across it, lengths.
    virtual SAttributedRubyValue GetRubyShift(int32_t index) const = 0;
    virtual SAttributedRubyValue GetRubyOffset(int32_t index) const = 0;
};

class ZTAttributedString : public ZTAttributedRange {
public:
    virtual ZTString GetText() const = 0;
    // Valid while the string lives.
    virtual const char16_t* GetTextBuffer() const = 0;
};

// The answers of text made from constants: no decorations, runs or ruby.
class ZTAttributedStringWithoutRuns : public ZTAttributedString {
public:
    SRange GetUnderlineRange(int32_t) const override { return {0, 0}; }
    SRange GetStrikeoutRange(int32_t) const override { return {0, 0}; }
    SRange GetTateChuYokoRange(int32_t) const override { return {0, 0}; }
    SRange GetSidewaysRange(int32_t) const override { return {0, 0}; }
    double GetOutlineWidth(int32_t) const override { return 0; }
    SAttributedRuby GetRuby(int32_t) const override { return {}; }
    SAttributedRubyValue GetRubyShift(int32_t) const override { return {}; }
    SAttributedRubyValue GetRubyOffset(int32_t) const override { return {}; }
};

// Scaling by sx across and sy down the page, for writing in either direction.
class ZTAttributedStringScale : public ZTAttributedString {};

std::shared_ptr<ZTAttributedString> CreateEmptyAttributedString();
// The part of the string that stands for one horizontal-in-vertical run.
std::shared_ptr<ZTAttributedString> CreateTateChuYokoSubString(std::shared_ptr<ZTAttributedString> string,
                                                               SRange run);
// A join of both; the one present when only one is; null when neither is.
std::shared_ptr<ZTAttributedString> CombineAttributedStrings(std::shared_ptr<ZTAttributedString> first,
                                                             std::shared_ptr<ZTAttributedString> second);
std::shared_ptr<ZTAttributedString> CreateScaledAttributedString(std::shared_ptr<ZTAttributedString> string,
                                                                 double sx, double sy, int32_t vertical);
// A plain part of the string, cut to its text.
std::shared_ptr<ZTAttributedString> CreateAttributedSubString(std::shared_ptr<ZTAttributedString> string,
                                                              SRange range);

// The transform at the index with all six entries times the size there: one em to layout units.
SAffineMatrix GetScaledTransform(const ZTAttributedRange& object, int32_t index);

} // namespace Zantor
