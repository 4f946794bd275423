/*
 * Runs scripted input-method sessions against a shown window and checks the messages, the input
 * context and the typed text. Input comes in through ti::Start, ti::Compose and ti::Type, or as
 * injected desktop steps. Handlers read the context while WM_IME_COMPOSITION is being handled, and
 * the event log is read afterwards. Typed characters and injected steps go through the queue, so
 * those tests pump before they look. ut::ClearLog marks the point from which messages count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32compat/imm/Imm.h"
#include "win32compat/testing/TestIme.h"
#include "win32compat/tests/UserTestKit.h"
#include "win32compat/user/Input.h"

namespace {

namespace ti = w32c::testime;
using ut::Messages;

class ImeTest : public ut::UserTest {
protected:
    // WM_CHAR is in the list so that a trace also shows text that came back as plain characters.
    const std::vector<UINT> kImeMessages = {WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION,
                                            WM_IME_NOTIFY, WM_IME_CHAR, WM_CHAR};

    // Keeps the order of the log and drops other windows and other messages, so a test can compare
    // the whole vector at once.
    std::vector<UINT> ImeTrace(HWND h) {
        std::vector<UINT> out;
        for (auto& e : ut::Events())
            if (e.hwnd == h && std::find(kImeMessages.begin(), kImeMessages.end(), e.msg) != kImeMessages.end())
                out.push_back(e.msg);
        return out;
    }

    // Asks twice: a call without a buffer returns the length in bytes, which is halved for UTF-16
    // units, and the second call fills the string. A length of 0 skips the second call.
    std::u16string CompositionString(HIMC himc, DWORD index) {
        LONG bytes = ImmGetCompositionStringW(himc, index, nullptr, 0);
        std::u16string s(size_t(bytes) / 2, u'\0');
        if (bytes > 0) ImmGetCompositionStringW(himc, index, s.data(), DWORD(bytes));
        return s;
    }
};

TEST_F(ImeTest, AWholeCompositionArrivesInWindowsOrderAndTheResultComesBackAsCharacters) {
    HWND h = Shown({0, 0, 200, 200});
    ti::Type(nullptr, u"かん", u"漢");
    w32c::testinput::Pump();
    // The two kana give one WM_IME_COMPOSITION each, the conversion a third and the result a
    // fourth.
    const std::vector<UINT> expected = {WM_IME_NOTIFY,        // open status
                                        WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_COMPOSITION,
                                        WM_IME_COMPOSITION,   // converted
                                        WM_IME_NOTIFY,        WM_IME_NOTIFY,  // candidates open, closed
                                        WM_IME_COMPOSITION,   // result
                                        WM_IME_ENDCOMPOSITION, WM_IME_CHAR, WM_CHAR};
    EXPECT_EQ(ImeTrace(h), expected);
    auto last = ut::Last(h, WM_CHAR);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->wParam, WPARAM(u'漢'));
}

TEST_F(ImeTest, TheContextHoldsStringAttributesClausesAndCursorWhileComposing) {
    HWND h = Shown({0, 0, 200, 200});
    std::u16string seenComp, seenResult;
    std::vector<BYTE> seenAttr;
    std::vector<DWORD> seenClauses;
    LONG seenCursor = -1;
    // The context is read inside the message, because the composition string is gone once it has
    // been completed. Returning nullopt lets default handling go on.
    ut::CurrentHandler() = [&](HWND w, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg != WM_IME_COMPOSITION) return std::nullopt;
        HIMC himc = ImmGetContext(w);
        if (lParam & GCS_COMPSTR) {
            seenComp = CompositionString(himc, GCS_COMPSTR);
            // Attributes take one byte per character and clause offsets four bytes each, hence the
            // division below. The cursor position is the return value itself and needs no buffer.
            seenAttr.resize(size_t(ImmGetCompositionStringW(himc, GCS_COMPATTR, nullptr, 0)));
            ImmGetCompositionStringW(himc, GCS_COMPATTR, seenAttr.data(), DWORD(seenAttr.size()));
            seenClauses.resize(size_t(ImmGetCompositionStringW(himc, GCS_COMPCLAUSE, nullptr, 0)) / 4);
            ImmGetCompositionStringW(himc, GCS_COMPCLAUSE, seenClauses.data(), DWORD(seenClauses.size() * 4));
            seenCursor = ImmGetCompositionStringW(himc, GCS_CURSORPOS, nullptr, 0);
        }
        if (lParam & GCS_RESULTSTR) seenResult = CompositionString(himc, GCS_RESULTSTR);
        ImmReleaseContext(w, himc);
        return std::nullopt;
    };
    ti::Start();
    ti::Compose(nullptr, {{u"今日", ATTR_TARGET_CONVERTED}, {u"は", ATTR_CONVERTED}}, 1);
    EXPECT_EQ(seenComp, u"今日は");
    // Two characters in the first clause and one in the second give three attributes. Clauses are
    // stored as boundaries, 0 to 2 and 2 to 3, so two clauses need three entries.
    EXPECT_EQ(seenAttr, (std::vector<BYTE>{ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED, ATTR_CONVERTED}));
    EXPECT_EQ(seenClauses, (std::vector<DWORD>{0, 2, 3}));
    EXPECT_EQ(seenCursor, 1);

    HIMC himc = ImmGetContext(h);
    // Completing delivers the result during the call, so seenResult can be checked without a pump,
    // and it leaves the composition empty.
    EXPECT_EQ(ImmNotifyIME(himc, NI_COMPOSITIONSTR, CPS_COMPLETE, 0), TRUE);
    EXPECT_EQ(seenResult, u"今日は");
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPSTR, nullptr, 0), 0);
    EXPECT_EQ(ImmNotifyIME(himc, NI_COMPOSITIONSTR, CPS_COMPLETE, 0), FALSE) << "nothing left to complete";
    ImmReleaseContext(h, himc);
}

TEST_F(ImeTest, CancelSendsAnEmptyCompositionThenEndsWithoutCharacters) {
    HWND h = Shown({0, 0, 200, 200});
    ti::Start();
    ti::Compose(nullptr, {{u"あ", ATTR_INPUT}});
    // Drops what Start and Compose logged, so the trace holds just the cancel.
    ut::ClearLog();
    HIMC himc = ImmGetContext(h);
    EXPECT_EQ(ImmNotifyIME(himc, NI_COMPOSITIONSTR, CPS_CANCEL, 0), TRUE);
    ImmReleaseContext(h, himc);
    // Gives any queued character the chance to arrive, so that its absence from the trace means
    // something.
    w32c::testinput::Pump();
    EXPECT_EQ(ImeTrace(h), (std::vector<UINT>{WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}));
    auto first = ut::Last(h, WM_IME_COMPOSITION);
    ASSERT_TRUE(first);
    // No flag is set: neither a composition string nor a result string goes with this message.
    EXPECT_EQ(first->lParam, 0);
}

TEST_F(ImeTest, AShortBufferGetsOnlyWhatFitsAndUnknownIndexesHaveNoData) {
    HWND h = Shown({0, 0, 200, 200});
    ti::Start();
    ti::Compose(nullptr, {{u"abcd", ATTR_INPUT}});
    HIMC himc = ImmGetContext(h);
    char16_t buf[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    // 4 bytes hold two UTF-16 units, so a and b are written and the third unit keeps its x; no
    // terminator is added.
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPSTR, buf, 4), 4);
    EXPECT_EQ(std::u16string(buf, 3), u"abx");
    // An index with nothing behind it and a null context give two different errors, whereas an
    // empty composition string gives 0.
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPREADSTR, nullptr, 0), IMM_ERROR_NODATA);
    EXPECT_EQ(ImmGetCompositionStringW(nullptr, GCS_COMPSTR, nullptr, 0), IMM_ERROR_GENERAL);
    ImmReleaseContext(h, himc);
}

TEST_F(ImeTest, ContextKeepsStatusFontAndWindowsAndGoesWithItsWindow) {
    HWND h = Shown({0, 0, 200, 200});
    HIMC himc = ImmGetContext(h);
    ASSERT_NE(himc, nullptr);
    EXPECT_EQ(ImmGetContext(h), himc);
    EXPECT_EQ(ImmGetContext(nullptr), nullptr);

    ut::ClearLog();
    EXPECT_TRUE(ImmSetOpenStatus(himc, TRUE));
    EXPECT_TRUE(ImmGetOpenStatus(himc));
    EXPECT_EQ(ut::Count(h, WM_IME_NOTIFY), 1);
    EXPECT_TRUE(ImmSetOpenStatus(himc, TRUE));
    EXPECT_EQ(ut::Count(h, WM_IME_NOTIFY), 1) << "no change, no notice";
    EXPECT_TRUE(ImmSetConversionStatus(himc, IME_CMODE_NATIVE | IME_CMODE_KATAKANA, IME_SMODE_NONE));
    // sent starts at 1 because IME_SMODE_NONE is 0; a call that left it alone would otherwise pass
    // the check.
    DWORD conv = 0, sent = 1;
    EXPECT_TRUE(ImmGetConversionStatus(himc, &conv, &sent));
    EXPECT_EQ(conv, DWORD(IME_CMODE_NATIVE | IME_CMODE_KATAKANA));
    EXPECT_EQ(sent, DWORD(IME_SMODE_NONE));

    LOGFONTW lf{};
    lf.lfHeight = -16;
    lf.lfFaceName[0] = u'A';
    EXPECT_TRUE(ImmSetCompositionFontW(himc, &lf));
    LOGFONTW back{};
    EXPECT_TRUE(ImmGetCompositionFontW(himc, &back));
    EXPECT_EQ(back.lfHeight, -16);
    EXPECT_EQ(back.lfFaceName[0], u'A');

    COMPOSITIONFORM cf{CFS_POINT, {10, 20}, {}};
    EXPECT_TRUE(ImmSetCompositionWindow(himc, &cf));
    COMPOSITIONFORM cfBack{};
    EXPECT_TRUE(ImmGetCompositionWindow(himc, &cfBack));
    EXPECT_EQ(cfBack.dwStyle, DWORD(CFS_POINT));
    EXPECT_EQ(cfBack.ptCurrentPos.y, 20);
    CANDIDATEFORM cand{4, CFS_CANDIDATEPOS, {1, 2}, {}};
    EXPECT_FALSE(ImmSetCandidateWindow(himc, &cand)) << "only lists 0 to 3";
    cand.dwIndex = 0;
    EXPECT_TRUE(ImmSetCandidateWindow(himc, &cand));
    CANDIDATEFORM candBack{};
    EXPECT_TRUE(ImmGetCandidateWindow(himc, 0, &candBack));
    EXPECT_EQ(candBack.ptCurrentPos.x, 1);

    DestroyWindow(h);
    // A second window with its own context exists before the old handle is tried, so the handle is
    // tested while another context is alive.
    HWND other = Shown({0, 0, 100, 100});
    ImmGetContext(other);
    EXPECT_FALSE(ImmGetOpenStatus(himc)) << "the dead window's context is gone";
}

TEST_F(ImeTest, DefaultSetContextKeepsTheDisplayBitsTheWindowPassedOn) {
    HWND h = Shown({0, 0, 200, 200});
    ut::CurrentHandler() = [&](HWND w, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg != WM_IME_SETCONTEXT) return std::nullopt;
        // Calls the default procedure itself with one display bit cleared; the bits that arrive
        // there are the ones ShownUi reports.
        return DefWindowProcW(w, msg, wParam, lParam & ~LPARAM(ISC_SHOWUICOMPOSITIONWINDOW));
    };
    ti::SetContext(h, true);
    EXPECT_EQ(ti::ShownUi(h), DWORD(ISC_SHOWUIALL & ~ISC_SHOWUICOMPOSITIONWINDOW));
}

TEST_F(ImeTest, ReconvertAsksTheSizeFirstThenHandsABufferOfThatSize) {
    HWND h = Shown({0, 0, 200, 200});
    std::vector<DWORD> sizesSeen;
    ut::CurrentHandler() = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg != WM_IME_REQUEST || wParam != IMR_RECONVERTSTRING) return std::nullopt;
        // Header, three characters of 2 bytes each and 2 bytes of room for a terminator: header +
        // 8.
        const LRESULT size = sizeof(RECONVERTSTRING) + 3 * 2 + 2;
        auto* rs = reinterpret_cast<RECONVERTSTRING*>(lParam);
        // A null structure is the question for the size; it leaves no entry in sizesSeen, which is
        // why two reconversions log two sizes.
        if (!rs) return size;
        sizesSeen.push_back(rs->dwSize);
        // A buffer below the needed size is refused with 0 before anything is written to it.
        if (rs->dwSize < DWORD(size)) return 0;
        // The length counts characters, while the offset counts bytes from the start of the
        // structure.
        rs->dwStrLen = 3;
        rs->dwStrOffset = sizeof(RECONVERTSTRING);
        std::u16string(u"abc").copy(reinterpret_cast<char16_t*>(rs + 1), 3);
        return size;
    };
    std::u16string text;
    EXPECT_EQ(ti::Reconvert(h, text), LRESULT(sizeof(RECONVERTSTRING) + 8));
    EXPECT_EQ(text, u"abc");
    // Forces a buffer of header + 2, so the handler refuses, and the abc left in text by the first
    // call must be cleared.
    EXPECT_EQ(ti::Reconvert(h, text, sizeof(RECONVERTSTRING) + 2), 0);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(sizesSeen, (std::vector<DWORD>{sizeof(RECONVERTSTRING) + 8, sizeof(RECONVERTSTRING) + 2}));
}

} // namespace

namespace {

// The desktop's input-method steps (what the display's input method turns into) are played on the focus
// window's own thread when its queue reaches them, in order with the keys around them.
TEST_F(ImeTest, DesktopStepsArePlayedInOrderWithTheKeys) {
    HWND h = Shown({0, 0, 200, 200});
    std::vector<std::u16string> compositions;
    std::u16string result;
    ut::CurrentHandler() = [&](HWND w, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg != WM_IME_COMPOSITION) return std::nullopt;
        HIMC himc = ImmGetContext(w);
        if (lParam & GCS_COMPSTR) compositions.push_back(CompositionString(himc, GCS_COMPSTR));
        if (lParam & GCS_RESULTSTR) result = CompositionString(himc, GCS_RESULTSTR);
        ImmReleaseContext(w, himc);
        return std::nullopt;
    };
    using w32c::ImeStep;
    // The fourth argument tells press from release: false here gives WM_KEYDOWN, true further down
    // gives WM_KEYUP.
    w32c::InjectKey('X', 0, false, false, 0, 0);
    w32c::InjectImeStep(ImeStep{ImeStep::Start, {}, {}, -1, false});
    w32c::InjectImeStep(ImeStep{ImeStep::Compose, u"か", {ATTR_INPUT}, -1, false});
    w32c::InjectImeStep(ImeStep{ImeStep::Compose, u"漢字", {ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED}, 0, false});
    // The last field is true for the commit that closes the composition begun by the Start step,
    // and false for the later one that arrives with none open.
    w32c::InjectImeStep(ImeStep{ImeStep::Commit, u"漢字", {}, -1, true});
    w32c::InjectKey('X', 0, false, true, 0, 0);
    // A commit of an input method that drew its own composition.
    w32c::InjectImeStep(ImeStep{ImeStep::Commit, u"語", {}, -1, false});
    w32c::testinput::Pump();
    std::vector<UINT> trace;
    for (auto& e : ut::Events())
        if (e.hwnd == h && (e.msg == WM_KEYDOWN || e.msg == WM_KEYUP || e.msg == WM_IME_STARTCOMPOSITION ||
                            e.msg == WM_IME_ENDCOMPOSITION))
            trace.push_back(e.msg);
    // The first composition falls wholly between the press and the release of X. The lone commit
    // gets a start and an end of its own, though no Start step was sent for it.
    const std::vector<UINT> expected = {WM_KEYDOWN, WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION, WM_KEYUP,
                                        WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION};
    EXPECT_EQ(trace, expected);
    ASSERT_GE(compositions.size(), 2u);
    EXPECT_EQ(compositions[0], u"か");
    EXPECT_EQ(compositions[1], u"漢字");
    // The second commit overwrote the first here; the typed text below shows that both arrived.
    EXPECT_EQ(result, u"語");
    std::u16string typed;
    for (auto& e : ut::Events())
        if (e.hwnd == h && e.msg == WM_CHAR) typed.push_back(char16_t(e.wParam));
    EXPECT_EQ(typed, u"x漢字語");
    // The handler refers to locals of this test, so it is removed before they end.
    ut::CurrentHandler() = nullptr;
}

} // namespace
