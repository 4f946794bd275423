#pragma once
// GDI text: metrics, extents, glyph outlines and bitmaps, character widths, Unicode ranges, font tables,
// font families, and text drawn into memory contexts. One engine over FreeType and fontconfig serves GDI
// and GDI+; glyphs a face lacks come from the fallback faces (FontEngine.h).
#include "win32compat/gdi/Fonts.h"

typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;

// tmPitchAndFamily bits (TMPF_FIXED_PITCH set means a variable pitch, as in Windows).
#define TMPF_FIXED_PITCH_FLAG 0x01
#define TMPF_VECTOR_FLAG 0x02
#define TMPF_TRUETYPE_FLAG 0x04

typedef struct tagNEWTEXTMETRICW {
    TEXTMETRICW tm;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
} NEWTEXTMETRICW;

typedef struct tagFONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
} FONTSIGNATURE;

typedef struct tagNEWTEXTMETRICEXW {
    NEWTEXTMETRICW ntmTm;
    FONTSIGNATURE ntmFontSig;
} NEWTEXTMETRICEXW;

typedef struct tagENUMLOGFONTEXW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[64];
    WCHAR elfStyle[32];
    WCHAR elfScript[32];
} ENUMLOGFONTEXW, *LPENUMLOGFONTEXW;

#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM);

typedef struct _PANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
} PANOSE;

// The name fields are offsets from the record's start in Windows; here they are 0 (no names are appended).
typedef struct _OUTLINETEXTMETRICW {
    UINT otmSize;
    TEXTMETRICW otmTextMetrics;
    BYTE otmFiller;
    PANOSE otmPanoseNumber;
    UINT otmfsSelection;
    UINT otmfsType;
    int otmsCharSlopeRise;
    int otmsCharSlopeRun;
    int otmItalicAngle;
    UINT otmEMSquare;
    int otmAscent;
    int otmDescent;
    UINT otmLineGap;
    UINT otmsCapEmHeight;
    UINT otmsXHeight;
    RECT otmrcFontBox;
    int otmMacAscent;
    int otmMacDescent;
    UINT otmMacLineGap;
    UINT otmusMinimumPPEM;
    POINT otmptSubscriptSize;
    POINT otmptSubscriptOffset;
    POINT otmptSuperscriptSize;
    POINT otmptSuperscriptOffset;
    UINT otmsStrikeoutSize;
    int otmsStrikeoutPosition;
    int otmsUnderscoreSize;
    int otmsUnderscorePosition;
    char* otmpFamilyName;
    char* otmpFaceName;
    char* otmpStyleName;
    char* otmpFullName;
} OUTLINETEXTMETRICW, *LPOUTLINETEXTMETRICW;

typedef struct _FIXED {
    WORD fract;
    short value;
} FIXED;

typedef struct _MAT2 {
    FIXED eM11;
    FIXED eM12;
    FIXED eM21;
    FIXED eM22;
} MAT2;

typedef struct _GLYPHMETRICS {
    UINT gmBlackBoxX;
    UINT gmBlackBoxY;
    POINT gmptGlyphOrigin;
    short gmCellIncX;
    short gmCellIncY;
} GLYPHMETRICS, *LPGLYPHMETRICS;

#define GGO_METRICS 0
#define GGO_BITMAP 1
#define GGO_NATIVE 2
#define GGO_GRAY2_BITMAP 4
#define GGO_GRAY4_BITMAP 5
#define GGO_GRAY8_BITMAP 6
#define GGO_GLYPH_INDEX 0x0080

typedef struct _ABC {
    int abcA;
    UINT abcB;
    int abcC;
} ABC, *LPABC;

typedef struct tagWCRANGE {
    WCHAR wcLow;
    USHORT cGlyphs;
} WCRANGE;

typedef struct tagGLYPHSET {
    DWORD cbThis;
    DWORD flAccel;
    DWORD cGlyphsSupported;
    DWORD cRanges;
    WCRANGE ranges[1];
} GLYPHSET, *LPGLYPHSET;

#define GDI_ERROR_SIZE 0xFFFFFFFFu

// ---- Measuring -----------------------------------------------------------------------------------------
BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics);
// The sum of the characters' whole-pixel advances (no kerning) by the height of the font.
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
// The same extent, and the width of every prefix: dx[i] is the extent of the first i + 1 units, as
// GetTextExtentPoint32W measures them (a high surrogate alone, its low surrogate with it). fit, when given,
// counts the units whose prefix lies within maxExtent.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, INT* fit, INT* dx, LPSIZE size);
// GGO_METRICS (the outline's box as the gray renderer fits it, nothing rendered), GGO_BITMAP (one bit a
// pixel, rows padded to 4 bytes), GGO_GRAY8_BITMAP (0..64, rows padded to 4 bytes) and GGO_BEZIER
// (GdiGlyphs.h), under any matrix applied after the font's size. A null buffer or size 0 answers the size
// needed.
DWORD GetGlyphOutlineW(HDC dc, UINT character, UINT format, LPGLYPHMETRICS metrics, DWORD size, LPVOID buffer,
                       const MAT2* matrix);
BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, LPABC widths);
// A null record answers the size needed.
UINT GetOutlineTextMetricsW(HDC dc, UINT size, LPOUTLINETEXTMETRICW metrics);
// The Basic Multilingual Plane characters the selected face maps (fallback faces do not count).
DWORD GetFontUnicodeRanges(HDC dc, LPGLYPHSET set);
// A table of the selected face (tag as the four bytes in file order, 0 for the whole file).
DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD size);
// One call per family and character set (ANSI, and Shift-JIS for faces covering Japanese), then for the
// "@" twin of each Japanese face; a face name in the record limits the families.
int EnumFontFamiliesExW(HDC dc, LPLOGFONTW logFont, FONTENUMPROCW proc, LPARAM param, DWORD flags);

// ---- Drawing -------------------------------------------------------------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2
#define CLR_INVALID 0xFFFFFFFF

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
// Gray coverage blended into the colour bytes (one-bit renderings on monochrome bitmaps); an "@" font with
// escapement 2700 runs down the page, upright characters in their vertical forms, others turned.
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
// DT_SINGLELINE, the alignments, DT_CALCRECT, DT_NOCLIP, the three ellipses and the prefix flags; lines
// break at line feeds only. A count of -1 reads to the terminator. Answers the text's height.
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
// Stock brushes and solid brushes.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
HBRUSH CreateSolidBrush(COLORREF color);

// ---- Paths of text -------------------------------------------------------------------------------------
// Only text drawn between BeginPath and EndPath makes a path; StrokePath strokes its glyph outlines with
// the selected pen (a round pen of its width), the inside left as it was.
DECLARE_HANDLE(HPEN);
#define PS_SOLID 0
HPEN CreatePen(int style, int width, COLORREF color);
BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
BOOL StrokePath(HDC dc);

namespace w32c {
// SelectObject's part for pens: the previous pen, or null when the object is no pen.
HGDIOBJ SelectPen(HDC dc, HGDIOBJ pen);
// Drops the path state of a context that ends.
void ForgetContextPaths(HDC dc);
} // namespace w32c
