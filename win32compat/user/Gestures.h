#pragma once
// Touch gestures: the per-window gesture configuration and the gesture-information records behind
// WM_GESTURE. No digitizer is present until a test turns one on (win32compat/testing/TestGesture.h); before
// that no gesture message is ever sent.
#include "win32compat/user/WinUser.h"

DECLARE_HANDLE(HGESTUREINFO);

typedef struct tagPOINTS {
    SHORT x;
    SHORT y;
} POINTS, *PPOINTS;

#define GID_BEGIN 1
#define GID_END 2
#define GID_ZOOM 3
#define GID_PAN 4
#define GID_ROTATE 5
#define GID_TWOFINGERTAP 6
#define GID_PRESSANDTAP 7

#define GF_BEGIN 0x00000001
#define GF_INERTIA 0x00000002
#define GF_END 0x00000004

#define GC_ALLGESTURES 0x00000001
#define GC_ZOOM 0x00000001
#define GC_PAN 0x00000001
#define GC_PAN_WITH_SINGLE_FINGER_VERTICALLY 0x00000002
#define GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY 0x00000004
#define GC_PAN_WITH_GUTTER 0x00000008
#define GC_PAN_WITH_INERTIA 0x00000010
#define GC_ROTATE 0x00000001
#define GC_TWOFINGERTAP 0x00000001
#define GC_PRESSANDTAP 0x00000001

typedef struct tagGESTURECONFIG {
    DWORD dwID;
    DWORD dwWant;
    DWORD dwBlock;
} GESTURECONFIG, *PGESTURECONFIG;

typedef struct tagGESTUREINFO {
    UINT cbSize;
    DWORD dwFlags;
    DWORD dwID;
    HWND hwndTarget;
    POINTS ptsLocation;  // screen coordinates
    DWORD dwInstanceID;
    DWORD dwSequenceID;
    ULONGLONG ullArguments;
    UINT cbExtraArgs;
} GESTUREINFO, *PGESTUREINFO;

typedef struct tagGESTURENOTIFYSTRUCT {
    UINT cbSize;
    DWORD dwFlags;
    HWND hwndTarget;
    POINTS ptsLocation;  // screen coordinates
    DWORD dwInstanceID;
} GESTURENOTIFYSTRUCT, *PGESTURENOTIFYSTRUCT;

// cbSize must be sizeof(GESTURECONFIG); the window must belong to the calling process.
BOOL SetGestureConfig(HWND hwnd, DWORD reserved, UINT count, PGESTURECONFIG configs, UINT cbSize);
// Fills at most *count entries of the window's configuration, in the order it was set.
BOOL GetGestureConfig(HWND hwnd, DWORD reserved, DWORD flags, UINT* count, PGESTURECONFIG configs, UINT cbSize);
BOOL GetGestureInfo(HGESTUREINFO handle, PGESTUREINFO info);
BOOL CloseGestureInfoHandle(HGESTUREINFO handle);
