#pragma once
// Helpers of the text engine's tests: an attributed string with values per index and given runs, and the
// font list and framework package that rich text resolves its faces through.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/document/text/ZTAttributedString.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/text/ZTFontList.h"
#include "framework/ui/text/ZTMixedFont.h"

namespace texttest {

using namespace Zantor;

// A string whose values differ per index and whose runs are given: every answer tells where it came from.
class FakeString final : public ZTAttributedString {
public:
    explicit FakeString(std::u16string_view text, double base = 0) : m_text(text), m_base(base) {}

    SRange underline{0, 0}, strikeout{0, 0}, tateChuYoko{0, 0}, sideways{0, 0}, ruby{0, 0};
    std::shared_ptr<ZTAttributedString> rubyString;
    // One typeface for every unit when set.
    std::shared_ptr<ZTTypeface> typeface;
    SAttributedLineSpacing lineSpacing{2, 7};

    int32_t GetLength() const override { return m_text.GetLength(); }
    ZTString GetText() const override { return m_text; }
    const char16_t* GetTextBuffer() const override { return m_text.GetBuffer(); }
    std::shared_ptr<ZTTypeface> GetTypeface(int32_t i) const override {
        if (typeface) return typeface;
        return i % 2 ? GetBoldTypeface(ZTString("DejaVu Sans")) : Zantor::GetTypeface(ZTString("DejaVu Sans"));
    }
    double GetSize(int32_t i) const override { return m_base + 10 + i; }
    SAffineMatrix GetTransform(int32_t i) const override { return {1, 0.5, double(i), 0.25, 2, -double(i)}; }
    ZTRGBColor GetColor(int32_t i) const override { return ZTRGBColor(uint8_t(i), uint8_t(m_base), uint8_t(3)); }
    ZTChannel GetAlpha(int32_t i) const override { return ZTChannel(uint8_t(200 + i)); }
    double GetTracking(int32_t i) const override { return m_base + 0.5 * i; }
    double GetTsume(int32_t i) const override { return 0.01 * i; }
    SAttributedLineSpacing GetLineSpacing(int32_t) const override { return lineSpacing; }
    int32_t GetAlignment(int32_t i) const override { return i % 3; }
    int32_t GetRubyJustification(int32_t i) const override { return 100 + i % 3; }
    SRange GetUnderlineRange(int32_t i) const override { return In(i, underline); }
    SRange GetStrikeoutRange(int32_t i) const override { return In(i, strikeout); }
    SRange GetTateChuYokoRange(int32_t i) const override { return In(i, tateChuYoko); }
    SRange GetSidewaysRange(int32_t i) const override {
        return RangeContains(i, &sideways) ? sideways : SRange{i + 1, -1};
    }
    double GetOutlineWidth(int32_t i) const override { return i % 2 ? 2.0 : 0.0; }
    SAttributedRuby GetRuby(int32_t i) const override {
        return RangeContains(i, &ruby) ? SAttributedRuby{ruby, rubyString} : SAttributedRuby{};
    }
    SAttributedRubyValue GetRubyShift(int32_t i) const override { return {In(i, ruby), 1.5 + i}; }
    SAttributedRubyValue GetRubyOffset(int32_t i) const override { return {In(i, ruby), -2.0 - i}; }

private:
    static SRange In(int32_t i, SRange r) { return RangeContains(i, &r) ? r : SRange{0, 0}; }
    ZTString m_text;
    double m_base;
};

inline std::shared_ptr<FakeString> Fake(std::u16string_view text, double base = 0) {
    return std::make_shared<FakeString>(text, base);
}

inline std::shared_ptr<ZTString> Shared(std::u16string_view s) { return std::make_shared<ZTString>(s); }

inline int32_t English() { return 3; }

// The faces of the machine in a font list ("Gothic" is the display name of IPAGothic), one mixed font,
// and the framework's package, whose default face is IPAGothic.
class FontListTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceLanguage(&English);
        ZTResourceManager::Create();
        auto list = std::make_shared<ZTFontList>();
        list->AddEntry(Plain(nullptr, u"DejaVu Sans"));
        list->AddEntry(Plain(Shared(u"Gothic"), u"IPAGothic"));
        auto mixed = std::make_shared<ZTMixedFont>(Shared(u"Mix"), Shared(u"DejaVu Sans"));
        mixed->AddFontInfo(0, ZTFont(ZTString("DejaVu Sans"), 12, 0), 100);
        mixed->AddFontInfo(1, ZTFont(ZTString("IPAGothic"), 12, 0), 90);
        list->AddEntry(mixed);
        ZTFontList::Install(list);
    }
    void TearDown() override {
        ZTFontList::Install(nullptr);
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
    }
    static std::shared_ptr<ZTMixedFont> Plain(std::shared_ptr<ZTString> display, std::u16string_view face) {
        auto f = std::make_shared<ZTMixedFont>(std::move(display), Shared(face));
        f->AddFontInfo(0, ZTFont(ZTString(face), 12, 0), 100);
        return f;
    }
};

} // namespace texttest
