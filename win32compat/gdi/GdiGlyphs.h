#pragma once
// Glyph indices, character placement and Bézier outlines of the selected face. These calls answer for the
// selected face alone: a glyph index names a glyph of that face, never of a fallback face.
#include "win32compat/gdi/GdiText.h"

#define GGO_BEZIER 3

#define TT_POLYGON_TYPE 24
#define TT_PRIM_LINE 1
#define TT_PRIM_QSPLINE 2
#define TT_PRIM_CSPLINE 3

typedef struct tagPOINTFX {
    FIXED x;
    FIXED y;
} POINTFX, *LPPOINTFX;

typedef struct tagTTPOLYCURVE {
    WORD wType;
    WORD cpfx;
    POINTFX apfx[1];
} TTPOLYCURVE, *LPTTPOLYCURVE;

typedef struct tagTTPOLYGONHEADER {
    DWORD cb;
    DWORD dwType;
    POINTFX pfxStart;
} TTPOLYGONHEADER, *LPTTPOLYGONHEADER;

#define GGI_MARK_NONEXISTING_GLYPHS 0x0001

// Characters of the selected face's Unicode map, one index a unit (surrogates are not combined). A missing
// character gives 0xFFFF with GGI_MARK_NONEXISTING_GLYPHS, else 0. GDI_ERROR_SIZE when the face has no
// Unicode map of its own (one made up from glyph names does not count).
DWORD GetGlyphIndicesW(HDC dc, LPCWSTR text, int count, LPWORD indices, DWORD flags);

#define GCP_GLYPHSHAPE 0x0010

typedef struct tagGCP_RESULTSW {
    DWORD lStructSize;
    LPWSTR lpOutString;
    UINT* lpOrder;
    int* lpDx;
    int* lpCaretPos;
    LPSTR lpClass;
    LPWSTR lpGlyphs;
    UINT nGlyphs;
    int nMaxFit;
} GCP_RESULTSW, *LPGCP_RESULTSW;

// GCP_GLYPHSHAPE: one glyph a character (a surrogate pair is one character) into lpGlyphs, at most nGlyphs
// of them; nGlyphs and nMaxFit take the count written. Answers the extent (width in the low word, the
// font's height in the high word), 0 on failure: a wrong lStructSize, no glyph buffer, no Unicode map.
DWORD GetCharacterPlacementW(HDC dc, LPCWSTR text, int count, int maxExtent, LPGCP_RESULTSW results, DWORD flags);
