#pragma once
// The input method: one input context per window holding the composition the input method builds (the
// string, its attributes, clauses and cursor, the result string), its open and conversion status, and
// where the application wants the composition and candidate windows and in which font. The input method
// itself is played by tests through win32compat/testing/TestIme.h.
#include "win32compat/gdi/LogFont.h"
#include "win32compat/user/WinUser.h"

DECLARE_HANDLE(HIMC);

// ImmGetCompositionStringW indexes and the lParam bits of WM_IME_COMPOSITION.
#define GCS_COMPREADSTR 0x0001
#define GCS_COMPREADATTR 0x0002
#define GCS_COMPREADCLAUSE 0x0004
#define GCS_COMPSTR 0x0008
#define GCS_COMPATTR 0x0010
#define GCS_COMPCLAUSE 0x0020
#define GCS_CURSORPOS 0x0080
#define GCS_DELTASTART 0x0100
#define GCS_RESULTREADSTR 0x0200
#define GCS_RESULTREADCLAUSE 0x0400
#define GCS_RESULTSTR 0x0800
#define GCS_RESULTCLAUSE 0x1000
#define CS_INSERTCHAR 0x2000
#define CS_NOMOVECARET 0x4000

#define IMM_ERROR_NODATA (-1)
#define IMM_ERROR_GENERAL (-2)

// Attributes of composition units.
#define ATTR_INPUT 0x00
#define ATTR_TARGET_CONVERTED 0x01
#define ATTR_CONVERTED 0x02
#define ATTR_TARGET_NOTCONVERTED 0x03
#define ATTR_INPUT_ERROR 0x04
#define ATTR_FIXEDCONVERTED 0x05

// WM_IME_NOTIFY commands.
#define IMN_CLOSESTATUSWINDOW 0x0001
#define IMN_OPENSTATUSWINDOW 0x0002
#define IMN_CHANGECANDIDATE 0x0003
#define IMN_CLOSECANDIDATE 0x0004
#define IMN_OPENCANDIDATE 0x0005
#define IMN_SETCONVERSIONMODE 0x0006
#define IMN_SETSENTENCEMODE 0x0007
#define IMN_SETOPENSTATUS 0x0008
#define IMN_SETCANDIDATEPOS 0x0009
#define IMN_SETCOMPOSITIONFONT 0x000A
#define IMN_SETCOMPOSITIONWINDOW 0x000B

// WM_IME_SETCONTEXT display bits.
#define ISC_SHOWUICANDIDATEWINDOW 0x00000001
#define ISC_SHOWUIGUIDELINE 0x40000000
#define ISC_SHOWUICOMPOSITIONWINDOW 0x80000000
#define ISC_SHOWUIALL 0xC000000F

// WM_IME_REQUEST commands.
#define IMR_COMPOSITIONWINDOW 0x0001
#define IMR_CANDIDATEWINDOW 0x0002
#define IMR_COMPOSITIONFONT 0x0003
#define IMR_RECONVERTSTRING 0x0004
#define IMR_CONFIRMRECONVERTSTRING 0x0005
#define IMR_QUERYCHARPOSITION 0x0006
#define IMR_DOCUMENTFEED 0x0007

// Composition and candidate window styles.
#define CFS_DEFAULT 0x0000
#define CFS_RECT 0x0001
#define CFS_POINT 0x0002
#define CFS_FORCE_POSITION 0x0020
#define CFS_CANDIDATEPOS 0x0040
#define CFS_EXCLUDE 0x0080

// ImmNotifyIME.
#define NI_COMPOSITIONSTR 0x0015
#define CPS_COMPLETE 0x0001
#define CPS_CONVERT 0x0002
#define CPS_REVERT 0x0003
#define CPS_CANCEL 0x0004

// Conversion and sentence modes.
#define IME_CMODE_ALPHANUMERIC 0x0000
#define IME_CMODE_NATIVE 0x0001
#define IME_CMODE_KATAKANA 0x0002
#define IME_CMODE_FULLSHAPE 0x0008
#define IME_SMODE_NONE 0x0000
#define IME_SMODE_PHRASEPREDICT 0x0008

typedef struct tagCOMPOSITIONFORM {
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
} COMPOSITIONFORM, *PCOMPOSITIONFORM, *LPCOMPOSITIONFORM;

typedef struct tagCANDIDATEFORM {
    DWORD dwIndex;
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
} CANDIDATEFORM, *PCANDIDATEFORM, *LPCANDIDATEFORM;

typedef struct tagRECONVERTSTRING {
    DWORD dwSize;
    DWORD dwVersion;
    DWORD dwStrLen;
    DWORD dwStrOffset;
    DWORD dwCompStrLen;
    DWORD dwCompStrOffset;
    DWORD dwTargetStrLen;
    DWORD dwTargetStrOffset;
} RECONVERTSTRING, *PRECONVERTSTRING, *LPRECONVERTSTRING;

typedef struct tagIMECHARPOSITION {
    DWORD dwSize;
    DWORD dwCharPos;
    POINT pt;
    UINT cLineHeight;
    RECT rcDocument;
} IMECHARPOSITION, *PIMECHARPOSITION, *LPIMECHARPOSITION;

// The window's input context; null for a window that does not exist. A context is dropped once its
// window is gone.
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC himc);

// Strings are counted in bytes. Without a buffer (or with length 0) the size needed; otherwise the
// bytes copied, at most bufferBytes. GCS_CURSORPOS answers the cursor position. IMM_ERROR_NODATA for an
// index the context has no data for, IMM_ERROR_GENERAL for a bad context.
LONG ImmGetCompositionStringW(HIMC himc, DWORD index, LPVOID buffer, DWORD bufferBytes);

BOOL ImmSetCompositionFontW(HIMC himc, const LOGFONTW* font);
BOOL ImmGetCompositionFontW(HIMC himc, LPLOGFONTW font);
BOOL ImmSetCompositionWindow(HIMC himc, const COMPOSITIONFORM* form);
BOOL ImmGetCompositionWindow(HIMC himc, LPCOMPOSITIONFORM form);
// Index 0 to 3.
BOOL ImmSetCandidateWindow(HIMC himc, const CANDIDATEFORM* form);
BOOL ImmGetCandidateWindow(HIMC himc, DWORD index, LPCANDIDATEFORM form);

BOOL ImmGetOpenStatus(HIMC himc);
BOOL ImmSetOpenStatus(HIMC himc, BOOL open);
BOOL ImmGetConversionStatus(HIMC himc, LPDWORD conversion, LPDWORD sentence);
BOOL ImmSetConversionStatus(HIMC himc, DWORD conversion, DWORD sentence);

// NI_COMPOSITIONSTR with CPS_COMPLETE commits the composition (WM_IME_COMPOSITION with the result, then
// WM_IME_ENDCOMPOSITION); CPS_CANCEL drops it (WM_IME_COMPOSITION 0, then WM_IME_ENDCOMPOSITION). FALSE
// when there is no composition.
BOOL ImmNotifyIME(HIMC himc, DWORD action, DWORD index, DWORD value);

namespace w32c {
// DefWindowProcW's part for the input-method messages: the result string of WM_IME_COMPOSITION comes back
// as posted WM_IME_CHAR units, and WM_IME_CHAR as posted WM_CHAR; WM_IME_SETCONTEXT keeps the display
// bits the window left for the system's windows.
LRESULT DefaultImeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
} // namespace w32c
