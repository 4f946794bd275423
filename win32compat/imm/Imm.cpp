/*
 * Plays the input method against in-memory contexts: the Imm calls read and write a context looked
 * up by handle, and the testime functions drive a composition through it. Start, Compose, and
 * Commit or Cancel run in that order, and each updates the context before it sends the matching
 * WM_IME message, so the window's handler can read the new state back with
 * ImmGetCompositionStringW. What the window leaves to DefaultImeProc turns the result string into
 * posted characters. The table's lock covers only the two maps and is not held while a message is
 * sent, because handlers call back into these functions.
 */
#include "win32compat/imm/Imm.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32compat/gdi/DeviceContext.h"
#include "win32compat/gdi/FontObjects.h"
#include "win32compat/kernel/Text.h"
#include "win32compat/testing/TestIme.h"

namespace w32c {
namespace {

// All that is known about one window's input. The composition, attributes, clauses and cursor
// describe the text being built and are replaced together; attributes holds one byte per UTF-16
// unit of the composition.
struct InputContext {
    HWND hwnd = nullptr;
    bool open = false;
    DWORD conversion = IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE;
    DWORD sentence = IME_SMODE_PHRASEPREDICT;
    std::u16string composition;
    std::vector<BYTE> attributes;
    std::vector<DWORD> clauses;  // unit offsets: 0, ends of each clause
    int cursor = 0;
    // True from Start until Commit or Cancel has sent its composition message; Compose, Commit,
    // Cancel and ImmNotifyIME do nothing without it.
    bool composing = false;
    // Text of the last commit. It stays readable after the composition ends, until the next Start
    // clears it.
    std::u16string result;
    LOGFONTW font{};
    COMPOSITIONFORM compositionForm{};
    CANDIDATEFORM candidateForms[4]{};
    // Display bits from the last WM_IME_SETCONTEXT that reached DefaultImeProc; a window can clear
    // bits before passing the message on.
    DWORD shownUi = ISC_SHOWUIALL;
};

// Both maps point at the same contexts, so an entry must be added to and removed from both.
// Handles are counted up from 0x100 and not handed out again, so a stale handle does not reach a
// newer window's context.
struct ContextTable {
    std::mutex lock;
    std::map<HWND, std::shared_ptr<InputContext>> byWindow;
    std::map<HIMC, std::shared_ptr<InputContext>> byHandle;
    uintptr_t next = 0x100;
};

// Allocated once and not freed, so calls made while the process is shutting down still find a live
// table.
ContextTable& Table() {
    static ContextTable* t = new ContextTable;
    return *t;
}

// The shared pointer keeps the context alive for the caller even if ImmGetContext drops it from
// the table meanwhile. An unknown or null handle gives null, which callers must test.
std::shared_ptr<InputContext> Find(HIMC himc) {
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.byHandle.find(himc);
    return it == t.byHandle.end() ? nullptr : it->second;
}

// Answers the size needed when there is no buffer or its length is 0, otherwise the bytes copied.
// With 6 bytes of data, a null buffer gives 6 and a 4-byte buffer receives 4 and gives 4. No
// terminator is added.
LONG CopyOut(const void* data, size_t bytes, LPVOID buffer, DWORD bufferBytes) {
    if (!buffer || bufferBytes == 0) return LONG(bytes);
    const size_t n = std::min<size_t>(bytes, bufferBytes);
    if (n) std::memcpy(buffer, data, n);
    return LONG(n);
}

HIMC HandleOf(HWND hwnd) { return ImmGetContext(hwnd); }

// Offsets start at 0 and gain the end of each run: attributes 0, 0, 1 give 0, 2, 3. No attributes
// leave the single 0.
void ForEachClause(const std::vector<BYTE>& attrs, std::vector<DWORD>& offsets) {
    // Without given clauses every run of one attribute is a clause.
    offsets.assign(1, 0);
    for (size_t i = 1; i <= attrs.size(); ++i)
        if (i == attrs.size() || attrs[i] != attrs[i - 1]) offsets.push_back(DWORD(i));
}

} // namespace

// Each step posts instead of sending, so characters arrive through the message queue in order,
// after the current handler has returned. A result of "ab" becomes two WM_IME_CHAR messages, and
// each of these becomes a WM_CHAR if the window passes it on too.
LRESULT DefaultImeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_IME_COMPOSITION:
        // Only a commit carries this bit. Compose updates and the zero lParam of Cancel post
        // nothing.
        if (lParam & GCS_RESULTSTR) {
            HIMC himc = ImmGetContext(hwnd);
            auto c = Find(himc);
            if (c)
                for (char16_t unit : c->result) PostMessageW(hwnd, WM_IME_CHAR, WPARAM(unit), 1);
            ImmReleaseContext(hwnd, himc);
        }
        return 0;
    case WM_IME_CHAR: PostMessageW(hwnd, WM_CHAR, wParam, lParam); return 0;
    case WM_IME_SETCONTEXT:
        if (auto c = Find(HandleOf(hwnd))) c->shownUi = DWORD(lParam);
        return 0;
    default: return 0;
    }
}

} // namespace w32c

using namespace w32c;

// Creates the context on a window's first call and gives the same handle on later ones. Each call
// also sweeps out the contexts of windows that no longer exist, as nothing else here removes them.
HIMC ImmGetContext(HWND hwnd) {
    if (!IsWindow(hwnd)) return nullptr;
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    for (auto it = t.byWindow.begin(); it != t.byWindow.end();) {
        if (it->first != hwnd && !IsWindow(it->first)) {
            for (auto h = t.byHandle.begin(); h != t.byHandle.end(); ++h)
                if (h->second == it->second) {
                    t.byHandle.erase(h);
                    break;
                }
            // The handle entry had to go first, since it is found by comparing with this entry's
            // context. Taking the iterator that erase returns keeps the walk valid.
            it = t.byWindow.erase(it);
        } else {
            ++it;
        }
    }
    auto& slot = t.byWindow[hwnd];
    if (!slot) {
        slot = std::make_shared<InputContext>();
        slot->hwnd = hwnd;
        t.byHandle[reinterpret_cast<HIMC>(t.next++)] = slot;
    }
    // The handle is not stored in the context, so it is found by searching for the entry that
    // shares it.
    for (auto& [h, c] : t.byHandle)
        if (c == slot) return h;
    return nullptr;
}

// Contexts are not counted per caller, so this frees nothing and only reports whether the handle
// is still known.
BOOL ImmReleaseContext(HWND, HIMC himc) { return Find(himc) ? TRUE : FALSE; }

// Strings and clauses are sized in bytes: a composition "ab" answers 4 for GCS_COMPSTR, 2 for
// GCS_COMPATTR and, as one clause, 8 for GCS_COMPCLAUSE (offsets 0 and 2).
LONG ImmGetCompositionStringW(HIMC himc, DWORD index, LPVOID buffer, DWORD bufferBytes) {
    auto c = Find(himc);
    if (!c) return IMM_ERROR_GENERAL;
    switch (index) {
    case GCS_COMPSTR:
        return CopyOut(c->composition.data(), c->composition.size() * sizeof(char16_t), buffer, bufferBytes);
    case GCS_COMPATTR:
        if (c->composition.empty()) return 0;
        return CopyOut(c->attributes.data(), c->attributes.size(), buffer, bufferBytes);
    case GCS_COMPCLAUSE:
        // An empty composition can still hold the lone offset 0, which would otherwise be reported
        // as 4 bytes of clauses.
        if (c->composition.empty()) return 0;
        return CopyOut(c->clauses.data(), c->clauses.size() * sizeof(DWORD), buffer, bufferBytes);
    case GCS_CURSORPOS: return c->cursor;
    case GCS_RESULTSTR: return CopyOut(c->result.data(), c->result.size() * sizeof(char16_t), buffer, bufferBytes);
    default: return IMM_ERROR_NODATA;
    }
}

BOOL ImmSetCompositionFontW(HIMC himc, const LOGFONTW* font) {
    auto c = Find(himc);
    if (!c || !font) return FALSE;
    c->font = *font;
    return TRUE;
}

BOOL ImmGetCompositionFontW(HIMC himc, LPLOGFONTW font) {
    auto c = Find(himc);
    if (!c || !font) return FALSE;
    *font = c->font;
    return TRUE;
}

BOOL ImmSetCompositionWindow(HIMC himc, const COMPOSITIONFORM* form) {
    auto c = Find(himc);
    if (!c || !form) return FALSE;
    c->compositionForm = *form;
    return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC himc, LPCOMPOSITIONFORM form) {
    auto c = Find(himc);
    if (!c || !form) return FALSE;
    *form = c->compositionForm;
    return TRUE;
}

BOOL ImmSetCandidateWindow(HIMC himc, const CANDIDATEFORM* form) {
    auto c = Find(himc);
    // dwIndex comes from the caller and selects one of four slots, so it is checked before it is
    // used as an index.
    if (!c || !form || form->dwIndex > 3) return FALSE;
    c->candidateForms[form->dwIndex] = *form;
    return TRUE;
}

BOOL ImmGetCandidateWindow(HIMC himc, DWORD index, LPCANDIDATEFORM form) {
    auto c = Find(himc);
    if (!c || !form || index > 3) return FALSE;
    *form = c->candidateForms[index];
    return TRUE;
}

BOOL ImmGetOpenStatus(HIMC himc) {
    auto c = Find(himc);
    return c && c->open ? TRUE : FALSE;
}

BOOL ImmSetOpenStatus(HIMC himc, BOOL open) {
    auto c = Find(himc);
    if (!c) return FALSE;
    // The window is notified only on a real change. Both sides are compared as bool, so any
    // nonzero value counts as open.
    if (c->open != bool(open)) {
        c->open = open != FALSE;
        SendMessageW(c->hwnd, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
    }
    return TRUE;
}

BOOL ImmGetConversionStatus(HIMC himc, LPDWORD conversion, LPDWORD sentence) {
    auto c = Find(himc);
    if (!c) return FALSE;
    if (conversion) *conversion = c->conversion;
    if (sentence) *sentence = c->sentence;
    return TRUE;
}

BOOL ImmSetConversionStatus(HIMC himc, DWORD conversion, DWORD sentence) {
    auto c = Find(himc);
    if (!c) return FALSE;
    // Both differences are taken before either field is overwritten, and both fields are stored
    // before the first message, so a handler for one notification already sees the other new
    // value.
    const bool changed = c->conversion != conversion, sentenceChanged = c->sentence != sentence;
    c->conversion = conversion;
    c->sentence = sentence;
    if (changed) SendMessageW(c->hwnd, WM_IME_NOTIFY, IMN_SETCONVERSIONMODE, 0);
    if (sentenceChanged) SendMessageW(c->hwnd, WM_IME_NOTIFY, IMN_SETSENTENCEMODE, 0);
    return TRUE;
}

// Works only during a composition, and only for completing or cancelling it; other requests answer
// FALSE and leave the context alone.
BOOL ImmNotifyIME(HIMC himc, DWORD action, DWORD index, DWORD) {
    auto c = Find(himc);
    if (!c || action != NI_COMPOSITIONSTR || !c->composing) return FALSE;
    HWND hwnd = c->hwnd;
    switch (index) {
    case CPS_COMPLETE: testime::Commit(hwnd); return TRUE;
    case CPS_CANCEL: testime::Cancel(hwnd); return TRUE;
    default: return FALSE;
    }
}

// The font selected into the device context plays no part: a valid one gives the system's
// character set, an unknown one DEFAULT_CHARSET.
int GetTextCharset(HDC dc) {
    if (!DeviceContextOf(dc)) return DEFAULT_CHARSET;
    return SystemCharset();
}

// ---- The scripted input method -------------------------------------------------------------------------

namespace w32c::testime {
namespace {

// A null window means the one with the keyboard focus, as seen by the calling thread.
HWND Target(HWND hwnd) { return hwnd ? hwnd : GetFocus(); }

std::shared_ptr<InputContext> ContextOf(HWND hwnd) { return Find(ImmGetContext(hwnd)); }

} // namespace

void Open(HWND hwnd, bool open) {
    hwnd = Target(hwnd);
    HIMC himc = ImmGetContext(hwnd);
    ImmSetOpenStatus(himc, open);
    ImmReleaseContext(hwnd, himc);
}

void SetContext(HWND hwnd, bool active) {
    SendMessageW(Target(hwnd), WM_IME_SETCONTEXT, active ? TRUE : FALSE, LPARAM(ISC_SHOWUIALL));
}

// Opens the input method first if it is closed, so the window gets IMN_SETOPENSTATUS before
// WM_IME_STARTCOMPOSITION. Starting again during a composition discards the old text without an
// end message.
void Start(HWND hwnd) {
    hwnd = Target(hwnd);
    auto c = ContextOf(hwnd);
    if (!c) return;
    if (!c->open) Open(hwnd, true);
    c->composing = true;
    c->composition.clear();
    c->attributes.clear();
    c->clauses.clear();
    c->cursor = 0;
    c->result.clear();
    SendMessageW(hwnd, WM_IME_STARTCOMPOSITION, 0, 0);
}

// Replaces the whole composition instead of adding to it. Clauses "ab" and "c" give the text
// "abc", three attribute bytes and the offsets 0, 2, 3.
void Compose(HWND hwnd, const std::vector<Clause>& clauses, int cursor) {
    hwnd = Target(hwnd);
    auto c = ContextOf(hwnd);
    if (!c || !c->composing) return;
    c->composition.clear();
    c->attributes.clear();
    c->clauses.assign(1, 0);
    for (auto& clause : clauses) {
        c->composition.append(clause.text);
        c->attributes.insert(c->attributes.end(), clause.text.size(), clause.attribute);
        c->clauses.push_back(DWORD(c->composition.size()));
    }
    if (c->clauses.size() < 2) ForEachClause(c->attributes, c->clauses);
    // A negative cursor means the end of the text, and one past the end is pulled back: for three
    // units, -1 and 10 both give 3.
    c->cursor = cursor < 0 ? int(c->composition.size()) : std::min(cursor, int(c->composition.size()));
    SendMessageW(hwnd, WM_IME_COMPOSITION, c->composition.empty() ? 0 : WPARAM(c->composition.back()),
                 GCS_COMPSTR | GCS_COMPATTR | GCS_COMPCLAUSE | GCS_CURSORPOS | GCS_DELTASTART);
}

// The 1 is a bit mask of candidate lists, with bit 0 standing for the first list.
void OpenCandidates(HWND hwnd) { SendMessageW(Target(hwnd), WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1); }
void CloseCandidates(HWND hwnd) { SendMessageW(Target(hwnd), WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1); }

// Moves the composition into the result and empties it before the message, so a handler reading
// GCS_RESULTSTR gets the final text while GCS_COMPSTR is already empty.
void Commit(HWND hwnd) {
    hwnd = Target(hwnd);
    auto c = ContextOf(hwnd);
    if (!c || !c->composing) return;
    c->result = c->composition;
    c->composition.clear();
    c->attributes.clear();
    c->clauses.clear();
    c->cursor = 0;
    SendMessageW(hwnd, WM_IME_COMPOSITION, c->result.empty() ? 0 : WPARAM(c->result.front()),
                 GCS_RESULTSTR | GCS_RESULTCLAUSE);
    c->composing = false;
    SendMessageW(hwnd, WM_IME_ENDCOMPOSITION, 0, 0);
}

void Cancel(HWND hwnd) {
    hwnd = Target(hwnd);
    auto c = ContextOf(hwnd);
    if (!c || !c->composing) return;
    c->composition.clear();
    c->attributes.clear();
    c->clauses.clear();
    c->cursor = 0;
    SendMessageW(hwnd, WM_IME_COMPOSITION, 0, 0);
    c->composing = false;
    SendMessageW(hwnd, WM_IME_ENDCOMPOSITION, 0, 0);
}

// A full typing session: the reading "abc" is composed as "a", "ab" and "abc", then replaced by
// the converted text with the cursor at 0, and committed after the candidate list has opened and
// closed.
void Type(HWND hwnd, std::u16string_view reading, std::u16string_view converted) {
    hwnd = Target(hwnd);
    Start(hwnd);
    for (size_t i = 1; i <= reading.size(); ++i) Compose(hwnd, {{reading.substr(0, i), ATTR_INPUT}});
    Compose(hwnd, {{converted, ATTR_TARGET_CONVERTED}}, 0);
    OpenCandidates(hwnd);
    CloseCandidates(hwnd);
    Commit(hwnd);
}

DWORD ShownUi(HWND hwnd) {
    auto c = ContextOf(Target(hwnd));
    return c ? c->shownUi : 0;
}

// Asks twice, as the protocol requires: first without a buffer for the size, then with one to
// fill. A first answer smaller than the structure is returned as it is, with the text left empty.
// A nonzero bufferBytes replaces the size the window asked for.
LRESULT Reconvert(HWND hwnd, std::u16string& text, DWORD bufferBytes) {
    hwnd = Target(hwnd);
    text.clear();
    const LRESULT size = SendMessageW(hwnd, WM_IME_REQUEST, IMR_RECONVERTSTRING, 0);
    if (size < LRESULT(sizeof(RECONVERTSTRING))) return size;
    const DWORD bytes = bufferBytes ? bufferBytes : DWORD(size);
    // 64-bit elements give the structure suitable alignment. Room for at least the full structure
    // is kept even when a smaller dwSize is announced: 10 bytes still allocate 40.
    std::vector<uint64_t> storage((std::max<DWORD>(bytes, sizeof(RECONVERTSTRING)) + 7) / 8 + 1, 0);
    auto* rs = reinterpret_cast<RECONVERTSTRING*>(storage.data());
    rs->dwSize = bytes;
    const LRESULT answer = SendMessageW(hwnd, WM_IME_REQUEST, IMR_RECONVERTSTRING, reinterpret_cast<LPARAM>(rs));
    // The offset is in bytes but the length in UTF-16 units, hence the doubling. The sum is done
    // in 64 bits so that large values from the window cannot wrap past the check.
    if (answer && rs->dwStrOffset + uint64_t(rs->dwStrLen) * 2 <= bytes) {
        const auto* units = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(rs) + rs->dwStrOffset);
        text.assign(units, rs->dwStrLen);
    }
    return answer;
}

} // namespace w32c::testime
