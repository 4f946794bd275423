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

// Version 1 only; every start gives a new token, and GDI+ runs while any token is not shut down.
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

// The logical font as GDI would realise it on the context's device (its vertical resolution gives the
// size of a negative or positive height). GdiplusNotInitialized before start-up.
GpStatus GdipCreateFontFromLogfontW(HDC dc, const LOGFONTW* logFont, GpFont** font);
GpStatus GdipDeleteFont(GpFont* font);
// The logical font the font was made from.
GpStatus GdipGetLogFontW(GpFont* font, GpGraphics* graphics, LOGFONTW* logFont);
