/*
 * Gives layouts a typed way to keep their settings in a general container of keys and values. The
 * setter and getter of a pair name the same key and value type and go through Write or Read, so
 * callers need not know how a setting is stored. A getter's result tells whether a value was
 * there, and its caller has to cope with a missing one. The writing modes are shared strings, each
 * made once.
 */
#include "framework/document/text/ZTTextLayoutParameter.h"

namespace Zantor {

namespace {

// T follows from the setter's argument, so it has to match the getter's: turning the edge width
// into a float on one side would store one type and ask for another.
template <class T>
void Write(ZTEncyclopedia& p, const ZTIdentifier& key, const T& v) {
    p.SetValue(key.Get(), v);
}

template <class T>
bool Read(const ZTEncyclopedia& p, const ZTIdentifier& key, T& v) {
    // True does not promise that a stored pointer is non-null, as the setters take null too; the
    // scaling decorator therefore tests both before it reads the writing mode.
    return p.GetValue(key.Get(), v) != 0;
}

} // namespace

const ZTTextLayoutParameter::WritingMode& ZTTextLayoutParameter::Vertical() {
    // Made on the first call, so it can be used even during static initialisation. Compare modes
    // by text, as the scaling decorator does with ZTString::IsEqual: an equal string made
    // elsewhere has a different pointer.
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

// Unlike the writing modes, the keys are not made on demand, so static initialisers in other
// source files should not count on them being ready.
const ZTIdentifier ZTTextLayoutParameter::WritingModeKey;
const ZTIdentifier ZTTextLayoutParameter::AlternateMetricsKey;
const ZTIdentifier ZTTextLayoutParameter::WrappingKey;
const ZTIdentifier ZTTextLayoutParameter::DrawQualityKey;
const ZTIdentifier ZTTextLayoutParameter::GlyphStorageKey;
const ZTIdentifier ZTTextLayoutParameter::GlyphImageStorageKey;
const ZTIdentifier ZTTextLayoutParameter::EdgeWidthKey;
const ZTIdentifier ZTTextLayoutParameter::EdgeColorKey;
const ZTIdentifier ZTTextLayoutParameter::GlyphGeneratorKey;
const ZTIdentifier ZTTextLayoutParameter::GlyphPlacementKey;

// No defaults go in, so a setting stays absent until its setter is called.
ZTEncyclopedia ZTTextLayoutParameter::Create() { return ZTEncyclopedia(); }

void ZTTextLayoutParameter::SetWritingMode(ZTEncyclopedia& p, const WritingMode& v) { Write(p, WritingModeKey, v); }
bool ZTTextLayoutParameter::GetWritingMode(const ZTEncyclopedia& p, WritingMode& v) {
    return Read(p, WritingModeKey, v);
}
void ZTTextLayoutParameter::SetAlternateMetrics(ZTEncyclopedia& p, uint32_t v) { Write(p, AlternateMetricsKey, v); }
bool ZTTextLayoutParameter::GetAlternateMetrics(const ZTEncyclopedia& p, uint32_t& v) {
    return Read(p, AlternateMetricsKey, v);
}
void ZTTextLayoutParameter::SetWrapping(ZTEncyclopedia& p, uint32_t v) { Write(p, WrappingKey, v); }
bool ZTTextLayoutParameter::GetWrapping(const ZTEncyclopedia& p, uint32_t& v) { return Read(p, WrappingKey, v); }
void ZTTextLayoutParameter::SetDrawQuality(ZTEncyclopedia& p, ZTGlyphImageDrawQuality v) {
    Write(p, DrawQualityKey, v);
}
bool ZTTextLayoutParameter::GetDrawQuality(const ZTEncyclopedia& p, ZTGlyphImageDrawQuality& v) {
    return Read(p, DrawQualityKey, v);
}
void ZTTextLayoutParameter::SetGlyphStorage(ZTEncyclopedia& p, const std::shared_ptr<ZTGlyphStorage>& v) {
    Write(p, GlyphStorageKey, v);
}
bool ZTTextLayoutParameter::GetGlyphStorage(const ZTEncyclopedia& p, std::shared_ptr<ZTGlyphStorage>& v) {
    return Read(p, GlyphStorageKey, v);
}
void ZTTextLayoutParameter::SetGlyphImageStorage(ZTEncyclopedia& p, const std::shared_ptr<ZTGlyphImageStorage>& v) {
    Write(p, GlyphImageStorageKey, v);
}
bool ZTTextLayoutParameter::GetGlyphImageStorage(const ZTEncyclopedia& p, std::shared_ptr<ZTGlyphImageStorage>& v) {
    return Read(p, GlyphImageStorageKey, v);
}
// Measured in the pixels the text is laid out in, which is why growing a layout multiplies it by
// the same power of two as the string.
void ZTTextLayoutParameter::SetEdgeWidth(ZTEncyclopedia& p, double v) { Write(p, EdgeWidthKey, v); }
bool ZTTextLayoutParameter::GetEdgeWidth(const ZTEncyclopedia& p, double& v) { return Read(p, EdgeWidthKey, v); }
void ZTTextLayoutParameter::SetEdgeColor(ZTEncyclopedia& p, const ZTRGBColor& v) { Write(p, EdgeColorKey, v); }
bool ZTTextLayoutParameter::GetEdgeColor(const ZTEncyclopedia& p, ZTRGBColor& v) { return Read(p, EdgeColorKey, v); }
void ZTTextLayoutParameter::SetGlyphGenerator(ZTEncyclopedia& p, const std::shared_ptr<ZTGlyphGenerator>& v) {
    Write(p, GlyphGeneratorKey, v);
}
bool ZTTextLayoutParameter::GetGlyphGenerator(const ZTEncyclopedia& p, std::shared_ptr<ZTGlyphGenerator>& v) {
    return Read(p, GlyphGeneratorKey, v);
}
void ZTTextLayoutParameter::SetGlyphPlacement(ZTEncyclopedia& p, const std::shared_ptr<ZTGlyphPlacement>& v) {
    Write(p, GlyphPlacementKey, v);
}
bool ZTTextLayoutParameter::GetGlyphPlacement(const ZTEncyclopedia& p, std::shared_ptr<ZTGlyphPlacement>& v) {
    return Read(p, GlyphPlacementKey, v);
}

} // namespace Zantor
