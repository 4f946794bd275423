/*
 * Lets a test drive one text engine and read from a single list what it reported. EngineFixture
 * first puts a generated font on the font path, then builds the root view, the owner and the
 * engine, and connects handlers for the engine's notifications to the owner. LoggedInput,
 * LoggingRoot and those handlers append to the same vector, which keeps the order between scopes,
 * notifications and redraws. A test loads its text with Set, which also empties the log, then
 * edits and compares the log, Text and Selection. The Python rules are plain text for layout
 * models and take no part in this path.
 */
#pragma once
// Helpers of the plain text engine's tests: a test face of fixed advances (ASCII and Latin-1 10 pixels,
// half-width katakana 10, everything else 20 at 15 points, both directions), an engine owned by a plain
// view under a recording root view, and one log of what the engine tells its owner, in order.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "framework/ui/text/ZTTextInput.h"
#include "framework/ui/text/ZTTextUndo.h"
#include "testkit/PythonOracle.h"

namespace texttest {

using namespace Zantor;

// The line-break rules of the text engines in Python, for the layout models: ctrl, hard, latin, sur,
// widebreak, wrap_latin (the Latin word rule) and kinsoku (the no-line-start and no-line-end rule).
inline const char* const kBreakRulesPython = R"(
import unicodedata
CR, LF, FF = 0x0D, 0x0A, 0x0C
NO_START = [0x2C,0x2E,0xFF61,0xFF64,0xFF0C,0xFF0E,0x3001,0x3002,0x29,0x5D,0x7D,0xFF63,0xFF9E,0xFF9F,0x309B,0x309C,
            0x2019,0x201D,0xFF09,0x3015,0xFF3D,0xFF5D,0x3009,0x300B,0x300D,0x300F,0x3011,0xB0,0x2032,0x2033,0x301F]
WEAK = [0x21,0x3A,0x3B,0x3F,0xFF65,0xFF01,0xFF1A,0xFF1B,0xFF1F,0x30FB,0x30FD,0x30FE,0x309D,0x309E,0x3005,0x2103,
        0xFFE0,0xFF05,0x2030,0x2010]
NO_END = [0x28,0x5B,0x7B,0xFF62,0xA5,0x24,0x2018,0x201C,0xFF08,0x3014,0xFF3B,0xFF5B,0x3008,0x300A,0x300C,0x300E,
          0x3010,0xFFE5,0xFF04,0x301D]
def ctrl(u): return u < 0x20 or u == 0x7F
def hard(u): return u in (CR, LF, FF)
def latin(u): return 0x21 <= u <= 0x7E or 0xA0 <= u <= 0x2AF
def sur(u): return 0xD800 <= u <= 0xDFFF
def widebreak(u):
    # Only the blocks the random texts use: kana, CJK and its punctuation, full-width forms.
    if 0x2E80 <= u <= 0xD7FF: return not (0x3008 <= u <= 0x3011 or 0x3014 <= u <= 0x301C)
    if 0xD840 <= u <= 0xD87F: return True
    if 0xE000 <= u <= 0xFFEF: return not (0xFF61 <= u <= 0xFF9F)
    return u == 0x2030 or u == 0x2103
def advance(units):
    if len(units) == 2: return 20
    u = units[0]
    return 10 if u < 0x100 or 0xFF61 <= u <= 0xFF9F else 20
def wrap_latin(s, n, p, st):
    c = s[p]
    if widebreak(c) or ctrl(c): return 0
    if c == 0x20:
        if not (p > st and latin(s[p - 1])): return 0
        if p + 1 >= n: return -1
        m, q = (2, p + 2) if s[p + 1] == 0x20 else (1, p + 1)
        if q < n and hard(s[q]):
            m += 1
            if s[q] == CR and q + 1 < n and s[q + 1] == LF: m += 1
        return -m
    if latin(c):
        if p <= st: return 0
        w = p
        while w > st and latin(s[w - 1]) and s[w - 1] != 0x2D: w -= 1
        return p - w if w > st else 0
    return 0
def kinsoku(s, n, p, st):
    c = s[p]
    if c in NO_START:
        if p + 1 >= n: return -1
        if s[p + 1] == CR and p + 2 < n and s[p + 2] == LF: return -3
        return -2 if hard(s[p + 1]) else -1
    if c in WEAK or (p > st and s[p - 1] in NO_END):
        # The character before goes along whole: both halves of a pair, never one.
        k = 2 if p - 2 >= st and 0xDC00 <= s[p - 1] <= 0xDFFF and 0xD800 <= s[p - 2] <= 0xDBFF else 1
        return k if p - k > st else 0
    return 0
def code(s, n, i):
    # The supplementary code point whose high surrogate is at i, or 0.
    if 0 <= i and i + 1 < n and 0xD800 <= s[i] <= 0xDBFF and 0xDC00 <= s[i + 1] <= 0xDFFF:
        return 0x10000 + ((s[i] - 0xD800) << 10) + (s[i + 1] - 0xDC00)
    return 0
def joined(s, n, i):
    # No line starts at unit i: it goes on the character before it (UAX 29's extend, joiner and
    # regional-indicator rules, the half-width voiced marks left to kinsoku).
    if i <= 0 or i >= n: return False
    u, b = s[i], s[i - 1]
    if ctrl(u) or ctrl(b): return False
    if 0xDC00 <= u <= 0xDFFF and 0xD800 <= b <= 0xDBFF: return True
    if b == 0x200D: return True
    if not sur(u) and (unicodedata.category(chr(u)) in ('Mn', 'Me') or u in (0x200C, 0x200D)): return True
    c = code(s, n, i)
    if unicodedata.category(chr(c)) in ('Mn', 'Me') or 0x1F3FB <= c <= 0x1F3FF: return c != 0
    if 0x1F1E6 <= c <= 0x1F1FF:
        run, j = 0, i - 2
        while 0x1F1E6 <= code(s, n, j) <= 0x1F1FF: run, j = run + 1, j - 2
        return run % 2 == 1
    return False
def wrap(s, n, p, st):
    # Both rules; a break inside a character goes before it, or after it when it starts the line.
    back = wrap_latin(s, n, p, st) or kinsoku(s, n, p, st)
    b = p - back
    if not joined(s, n, b): return back
    a = b
    while a > st and joined(s, n, a): a -= 1
    if a > st and back >= 0: return p - a
    while b < n and joined(s, n, b): b += 1
    return p - b
)";

// Builds the font from the path on its one input line and prints ok after saving, which the caller
// checks. Widths are in thousandths of the em: 15 points make 20 pixels, so 500 gives 10 and 1000
// gives 20. A glyph's name carries its code point in hex, and the width is chosen by parsing it
// back; .notdef is tested first because its name would not parse. The space has a width but no
// outline.
inline const char* const kFaceScript = R"(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
path = sys.stdin.readline().strip()
cps = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)) + list(range(0x3000, 0x3100)) +
       list(range(0x4E00, 0x4F00)) + list(range(0xFF01, 0xFFA0)) +
       [0x2010, 0x2018, 0x2019, 0x201C, 0x201D, 0x2030, 0x2032, 0x2033, 0x2103, 0xFFE0, 0xFFE5, 0x20000, 0x20001, 0x2000B])
def narrow(c): return c < 0x100 or 0xFF61 <= c <= 0xFF9F
name = lambda c: 'u%04X' % c
names = ['.notdef'] + [name(c) for c in cps]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(names)
fb.setupCharacterMap({c: name(c) for c in cps})
glyphs = {}
for n in names:
    pen = TTGlyphPen(None)
    if n not in ('.notdef', 'u0020'):
        pen.moveTo((50, 0)); pen.lineTo((50, 700)); pen.lineTo((400, 700)); pen.lineTo((400, 0)); pen.closePath()
    glyphs[n] = pen.glyph()
fb.setupGlyf(glyphs)
fb.setupHorizontalMetrics({n: (500 if n == '.notdef' or narrow(int(n[1:], 16)) else 1000, 50) for n in names})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({'familyName': 'QvTextFace', 'styleName': 'Regular'})
fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
fb.setupVerticalHeader(ascent=500, descent=-500)
fb.setupVerticalMetrics({n: (1000, 100) for n in names})
fb.setupPost()
fb.save(path)
print('ok')
)";

// The face file, made once per process and added to the font folders the font engine reads.
inline void EnsureTestFace() {
    static std::string path;
    // A filled path marks the work as done, so later fixtures in the same process reuse the file.
    if (!path.empty()) return;
    // mkdtemp writes the final name over the X's, so this is a writable array; it is static
    // because the exit handler still needs it.
    static char dir[] = "/tmp/qvtextface.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    path = std::string(dir) + "/QvTextFace.ttf";
    const auto answer = testkit::RunPython(kFaceScript, {path});
    ASSERT_EQ(answer, std::vector<std::string>{"ok"});
    // The handler captures nothing, as atexit takes a plain function, and reaches path and dir
    // because they are static. The path was constructed before this registration, so it is
    // destroyed after the handler has run. The file goes first, since rmdir removes only an empty
    // folder.
    std::atexit([] {
        unlink(path.c_str());
        rmdir(dir);
    });
    const char* dirs = std::getenv("QUILVANE_FONT_DIRS");
    // An empty variable is treated like a missing one, which avoids a leading colon. "/a" becomes
    // "/a:" followed by the path of the face.
    const std::string joined = (dirs && *dirs) ? std::string(dirs) + ":" + path : path;
    setenv("QUILVANE_FONT_DIRS", joined.c_str(), 1);
}

inline ZTFont TestFont(bool vertical = false) {
    // The family name has to match the one written by kFaceScript, and the fixed pixel widths hold
    // at this size.
    return ZTFont(ZTString("QvTextFace"), 15, vertical ? ZTFont::kStyleVertical : 0);
}

inline ZTString U(std::u16string_view text) { return ZTString(text); }

// Makes a text comparable and printable in ASCII. It works by units, not characters, so the pair
// for U+20000 comes out as "<D840><DC00>". Control characters such as CR and LF pass through
// unchanged.
inline std::string Utf8(const ZTString& s) {
    std::string out;
    for (char16_t u : s.GetView()) {
        if (u < 0x80) {
            out += char(u);
        } else {
            char buf[12];
            std::snprintf(buf, sizeof buf, "<%04X>", unsigned(u));
            out += buf;
        }
    }
    return out;
}

// A left click (press and release) at a point of the owner view.
inline void Click(ZTTextInput& input, SPointD at) {
    ZTMouseEventParameter down(LeftButtonDownEvent);
    down.SetViewLocation(at);
    ZTEvent e;
    down.WriteTo(e);
    input.HandleMouseButton(e);
    // The release is sent without a location, so only the press decides where the click lands.
    ZTMouseEventParameter up(LeftButtonUpEvent);
    ZTEvent upEvent;
    up.WriteTo(upEvent);
    input.HandleMouseButton(upEvent);
}

// The second number is a length, not an end: {1,3} covers units 1, 2 and 3.
inline std::string Range(const SRange& r) { return "{" + std::to_string(r.start) + "," + std::to_string(r.length) + "}"; }

// The engine with its four change codes and input scopes in the shared log.
class LoggedInput : public ZTTextInput {
public:
    // Keeps a reference, so the log has to outlive the engine.
    explicit LoggedInput(std::vector<std::string>& log) : log_(log) {}
    // These four overrides only write to the log and do not call the base class.
    void BeginSelectionChange() override { log_.push_back("BeginSelection"); }
    void EndSelectionChange() override { log_.push_back("EndSelection"); }
    void BeginTextChange() override { log_.push_back("BeginText"); }
    void EndTextChange() override { log_.push_back("EndText"); }
    // Test access to the protected operations.
    using ZTTextInput::GetMovingEnd;

private:
    std::vector<std::string>& log_;
};

// A root view that also puts its redraw requests into the shared log.
class LoggingRoot : public viewtest::TestRootView {
public:
    // Stays null until the fixture sets it, so redraws during the construction of the root are not
    // logged.
    std::vector<std::string>* log = nullptr;
    void InvalidateWindowRect(const SRect& r) override {
        // The base class still gets the request first, so its own record stays complete beside the
        // log.
        TestRootView::InvalidateWindowRect(r);
        if (log) log->push_back("Redraw " + viewtest::Rect(r));
    }
};

// An engine owned by view 2 (frame (10, 20) + size) under a logging root; notifications are logged by
// name, redraws in window coordinates.
class EngineFixture : public viewtest::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // Has to run before a font is made from the test face, because it changes the environment
        // variable that names the font folders.
        EnsureTestFace();
        root = std::make_shared<LoggingRoot>();
        ZTView::CompleteCreation(root);
        root->SetIdentifier(1);
        root->SetFrame(SRect{0, 0, 800, 600});
        root->log = &log;
        // The frame is given as left, top, right and bottom, so the owner is 200 by 100 pixels.
        // The engine's frame below covers it fully in the owner's own coordinates.
        owner = viewtest::MakeView(2, SRect{10, 20, 210, 120});
        root->AddSubview(owner);
        input = std::make_unique<LoggedInput>(log);
        input->SetOwnerView(owner);
        input->SetFrame(SRect{0, 0, 200, 100});
        input->SetFont(TestFont());
        const std::pair<ZTIdentifier*, const char*> names[] = {
            {&ZTTextInput::FocusGainedId, "FocusGained"}, {&ZTTextInput::FocusLostId, "FocusLost"},
            {&ZTTextInput::TextChangedId, "TextChanged"}, {&ZTTextInput::DeletedId, "Deleted"},
            {&ZTTextInput::SelectionChangedId, "SelectionChanged"}, {&ZTTextInput::ScrolledId, "Scrolled"},
            {&ZTTextInput::LayoutChangedId, "LayoutChanged"}};
        for (const auto& [id, name] : names) {
            // A copy, because the handler captures it by value and is called long after this loop
            // has ended.
            const std::string label = name;
            connections.push_back(owner->ConnectSenderHandler(
                [this, label](ZTEvent& e) -> uint32_t {
                    uint32_t deleted = 0;
                    std::string line = label;
                    // The flag has to be present and nonzero; a notification without it is logged
                    // by its name alone.
                    if (e.FindUnsignedParameter(ZTTextInput::DeletedFlagKey, deleted) && deleted) line += "(deleted)";
                    log.push_back(line);
                    return 1;
                },
                id->Get()));
        }
        // Drops what the setup itself caused, so a test starts with an empty log.
        log.clear();
    }
    void TearDown() override {
        // The handlers hold this fixture and write to its log, so they are cut off before the
        // engine goes. The engine is then destroyed while its owner view still exists.
        for (auto& c : connections) c.disconnect();
        input.reset();
    }

    void Set(std::u16string_view text, int32_t singleLine = 0) {
        // The line mode is set before the text, so the text is taken in under the mode the test
        // asked for.
        input->SetSingleLine(singleLine);
        input->SetText(U(text));
        // Entries from loading the text are dropped, so a test sees only what it does afterwards.
        log.clear();
        root->Clear();
    }
    std::string Text() {
        ZTString t;
        input->GetText(t);
        return Utf8(t);
    }
    SRange Selection() {
        SRange r;
        input->GetSelection(r);
        return r;
    }

    // Declared first and therefore destroyed last, after the root and the engine that refer to it.
    std::vector<std::string> log;
    std::shared_ptr<LoggingRoot> root;
    std::shared_ptr<ZTView> owner;
    std::unique_ptr<LoggedInput> input;
    std::vector<boost::signals2::connection> connections;
};

} // namespace texttest
