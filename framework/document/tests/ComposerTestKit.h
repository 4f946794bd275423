#pragma once
// Helpers of the composer's tests: the made test faces pinned as the only fonts, a font list of
// DejaVu Sans, IPAGothic and the square face, the framework package (default face IPAGothic), and a rich
// text input on the square face.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/text/composer/ZTQVText.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/text/ZTFontList.h"
#include "framework/ui/text/ZTMixedFont.h"
#include "framework/ui/text/ZTRichTextInput.h"
#include "testkit/TestFonts.h"
#include "win32compat/testing/TestSettings.h"

namespace composertest {

using namespace Zantor;

inline int32_t English() { return 3; }

inline std::shared_ptr<ZTString> Shared(std::u16string_view s) { return std::make_shared<ZTString>(s); }

class ComposerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fonts = testkit::MakeTestFonts();
        ASSERT_FALSE(fonts.folder.empty());
        dirs = std::make_unique<w32c::testsettings::ScopedSetting>("QUILVANE_FONT_DIRS", fonts.fontDirs.c_str());
        if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
        SetResourceLanguage(&English);
        ZTResourceManager::Create();
        auto list = std::make_shared<ZTFontList>();
        for (const char16_t* face : {u"DejaVu Sans", u"IPAGothic", u"QvSquare"}) {
            auto entry = std::make_shared<ZTMixedFont>(nullptr, Shared(face));
            entry->AddFontInfo(0, ZTFont(ZTString(face), 12, 0), 100);
            list->AddEntry(entry);
        }
        ZTFontList::Install(list);
        input = MakeInput();
    }
    void TearDown() override {
        input.reset();
        ZTFontList::Install(nullptr);
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        dirs.reset();
    }

    // An input on the square face at 25 points (100 pixels at the oversampling factor), anti-aliased.
    static std::unique_ptr<ZTRichTextInput> MakeInput(int style = 0, double size = 25) {
        auto in = std::make_unique<ZTRichTextInput>();
        in->SetFont(ZTFont(ZTString("QvSquare"), size, style));
        in->SetTextColor(ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
        return in;
    }
    ZTRichString& Rich() { return *input->AccessRichString(); }
    void SetText(std::u16string_view text) { Rich().SetText(ZTString(text)); }
    // Synchronises and answers {changed, full redraw}.
    std::pair<int32_t, int32_t> Sync(ZTQVText& composer) {
        int32_t full = -1;
        const int32_t changed = composer.SyncWithInput(*input, full);
        return {changed, full};
    }
    static std::u16string Texts(const ZTQVText& composer) {
        std::u16string out;
        for (const auto& w : composer.words) out += std::u16string(w->text.GetView()) + u"|";
        return out;
    }

    testkit::TestFonts fonts;
    std::unique_ptr<w32c::testsettings::ScopedSetting> dirs;
    std::unique_ptr<ZTRichTextInput> input;
};

// Turns the input's writing direction over and sets its horizontal-in-vertical length (the random edits
// of the composer tests).
inline void FlipDirection(ZTRichTextInput& input, int32_t tateChuYoko) {
    ZTFont font;
    input.GetFont(font);
    font.SetStyle(font.GetStyle() ^ ZTFont::kStyleVertical);
    input.SetFont(font);
    input.SetTateChuYoko(tateChuYoko);
}

// A ruby record of the text, face, alignment (0-3), spacing (0, 4, 8 or 12), size percentage and the three
// distances in hundredths.
inline SRichRubyRecord Ruby(std::u16string_view text, int alignment = 0, int spacing = 4, int size = 50,
                            std::u16string_view face = u"", int shift = 0, int gap = 0, int characterSpacing = 0) {
    SRichRubyRecord r;
    RubyRecordSetText(r, ZTString(text));
    r.textLength = int16_t(text.size());
    if (!face.empty()) RubyRecordSetFaceName(r, ZTString(face));
    r.flags = uint16_t((alignment & 3) | (spacing & 12));
    r.size = uint16_t(size);
    r.firstLength = int16_t(shift);
    r.secondLength = int16_t(gap);
    r.placementValue = int16_t(characterSpacing);
    return r;
}

} // namespace composertest
