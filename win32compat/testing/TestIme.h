#pragma once
// The input method as tests play it: each call changes the window's input context and sends the
// messages Windows sends for that step, in Windows' order. A null window means the focus window of the
// calling thread. The result string comes back as WM_IME_CHAR (and then WM_CHAR) only when the window
// leaves WM_IME_COMPOSITION to DefWindowProcW; those are posted, so pump to see them.
#include <string>
#include <string_view>
#include <vector>

#include "win32compat/imm/Imm.h"

namespace w32c::testime {

struct Clause {
    std::u16string_view text;
    BYTE attribute;  // ATTR_INPUT, ATTR_TARGET_CONVERTED ...
};

// Opens or closes the input method (WM_IME_NOTIFY IMN_SETOPENSTATUS when it changes).
void Open(HWND hwnd = nullptr, bool open = true);
// WM_IME_SETCONTEXT with every display bit, as on activation.
void SetContext(HWND hwnd = nullptr, bool active = true);
// Opens the input method if needed, clears the context and sends WM_IME_STARTCOMPOSITION.
void Start(HWND hwnd = nullptr);
// Sets the composition to the clauses (the cursor at the end for -1) and sends WM_IME_COMPOSITION with
// GCS_COMPSTR, GCS_COMPATTR, GCS_COMPCLAUSE, GCS_CURSORPOS and GCS_DELTASTART.
void Compose(HWND hwnd, const std::vector<Clause>& clauses, int cursor = -1);
// WM_IME_NOTIFY IMN_OPENCANDIDATE / IMN_CLOSECANDIDATE for candidate list 0.
void OpenCandidates(HWND hwnd = nullptr);
void CloseCandidates(HWND hwnd = nullptr);
// The composition becomes the result: WM_IME_COMPOSITION with GCS_RESULTSTR, then WM_IME_ENDCOMPOSITION.
void Commit(HWND hwnd = nullptr);
// Drops the composition: WM_IME_COMPOSITION with lParam 0, then WM_IME_ENDCOMPOSITION.
void Cancel(HWND hwnd = nullptr);
// A whole composition: start, the reading typed unit by unit, conversion to one target clause with the
// candidate list opened and closed, commit.
void Type(HWND hwnd, std::u16string_view reading, std::u16string_view converted);

// The display bits DefWindowProcW last kept from WM_IME_SETCONTEXT.
DWORD ShownUi(HWND hwnd = nullptr);
// Asks the window for its reconversion string as the input method does (size first, then a buffer of
// bufferBytes, or of the size asked when 0); answers the window's second answer and gives the string.
LRESULT Reconvert(HWND hwnd, std::u16string& text, DWORD bufferBytes = 0);

} // namespace w32c::testime
