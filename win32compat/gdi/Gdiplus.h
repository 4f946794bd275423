#pragma once
// The flat GDI+ interface: start-up and shut-down, and fonts made from logical fonts. Text is measured and
// drawn by the same engine as GDI's. Not part of Windows.h: include it where GDI+ is used.
#include "win32compat/gdi/Fonts.h"

typedef enum {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
} GpStatus;
typedef GpStatus Status;

typedef void(WINAPI* DebugEventProc)(int level, char* message);

struct GdiplusStartupInput {
    UINT32 GdiplusVersion = 1;
    DebugEventProc DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};

struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

struct GpFont;
struct GpGraphics;
struct GpStringFormat;
// Handles whose kinds convert as in GDI+ (a bitmap is an image, a solid fill a brush).
struct GpImage {
    virtual ~GpImage() = default;
};
struct GpBitmap : GpImage {};
struct GpBrush {
    virtual ~GpBrush() = default;
};
struct GpSolidFill : GpBrush {};

typedef float REAL;
typedef DWORD ARGB;
typedef INT PixelFormat;

#define PixelFormat32bppRGB 0x00022009
#define PixelFormat32bppARGB 0x0026200A
#ifndef LANG_NEUTRAL
#define LANG_NEUTRAL 0x00
#endif

struct RectF {
    REAL X = 0, Y = 0, Width = 0, Height = 0;
};

typedef enum { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 } StringAlignment;
typedef enum {
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5,
} StringTrimming;
typedef enum { HotkeyPrefixNone = 0, HotkeyPrefixShow = 1, HotkeyPrefixHide = 2 } HotkeyPrefix;
typedef enum { StringFormatFlagsDirectionVertical = 0x2, StringFormatFlagsNoWrap = 0x1000 } StringFormatFlags;
typedef enum { CombineModeReplace = 0, CombineModeIntersect = 1 } CombineMode;
typedef enum { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 } GpMatrixOrder;

// Version 1 only; every start gives a new token, and GDI+ runs while any token is not shut down.
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

// The logical font as GDI would realise it on the context's device (its vertical resolution gives the
// size of a negative or positive height). GdiplusNotInitialized before start-up.
GpStatus GdipCreateFontFromLogfontW(HDC dc, const LOGFONTW* logFont, GpFont** font);
GpStatus GdipDeleteFont(GpFont* font);
// The logical font the font was made from.
GpStatus GdipGetLogFontW(GpFont* font, GpGraphics* graphics, LOGFONTW* logFont);

// ---- Bitmaps, graphics, brushes and strings ------------------------------------------------------------
// A bitmap over caller memory (32 bpp RGB or ARGB, blue first); the memory must outlive it.
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap);
GpStatus GdipDisposeImage(GpImage* image);
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
// Translations only; both orders give the same result.
GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, GpMatrixOrder order);
// In world coordinates, fixed in device coordinates when set.
GpStatus GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode mode);
GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
GpStatus GdipDeleteBrush(GpBrush* brush);
GpStatus GdipCreateStringFormat(INT flags, LANGID language, GpStringFormat** format);
GpStatus GdipDeleteStringFormat(GpStringFormat* format);
GpStatus GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align);
GpStatus GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align);
GpStatus GdipSetStringFormatTrimming(GpStringFormat* format, StringTrimming trimming);
GpStatus GdipSetStringFormatHotkeyPrefix(GpStringFormat* format, INT prefix);
GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags);
GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags);
// One line (no wrapping). The layout rule, for measuring and drawing alike: the text's box is its
// whole-pixel advance plus a padding of one sixth of the em on each end, by the font's cell height; it is
// placed in the layout rectangle by the alignments (near: at its start; with a zero width or height,
// centre and far place it about or before the start); the pen starts one padding inside the box and the
// cell's top is the box's top, both rounded to whole pixels. Vertical direction exchanges the axes.
// Ellipsis trimming shortens a text whose box is wider than a non-zero layout width.
GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                           const RectF* layout, const GpStringFormat* format, RectF* bounds, INT* codepointsFitted,
                           INT* linesFilled);
// Blends the brush's colour by coverage times its alpha into the colour bytes; ARGB bitmaps also take
// the coverage into their alpha byte.
GpStatus GdipDrawString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                        const RectF* layout, const GpStringFormat* format, const GpBrush* brush);
