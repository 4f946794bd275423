#pragma once
// The plain-function table through which file plug-ins make images, lock rectangles of them, walk their
// blocks and reach their pixel memory. Pointer-sized slots, the first the table's size in bytes; every
// handle is a ZTWrapOffscreen that the plug-in gives back to Release.
#include <cstdint>

#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

struct SOffscreenFunctionsForPlugIn {
    uintptr_t size;
    // One-bit images take orders 1 and 17 only (another leaves the image without a layout); the others
    // 1, 17, 33 and 65. Null when no image could be made.
    ZTWrapOffscreen* (*CreateOffscreen)(int32_t width, int32_t height, int32_t channelBytes, int32_t channelOrder,
                                        int32_t oneBit);
    void (*Release)(void* handle);
    // 1 when laid out again, 0 for a handle that is gone.
    int32_t (*InitOffscreen)(ZTWrapOffscreen* handle, int32_t width, int32_t height, int32_t channelBytes,
                             int32_t channelOrder, int32_t oneBit);
    int32_t (*GetSize)(ZTWrapOffscreen* handle, int32_t* width, int32_t* height);
    int32_t (*GetChannelOrder)(ZTWrapOffscreen* handle);
    int32_t (*GetBytesPerComponent)(ZTWrapOffscreen* handle);
    int32_t (*GetBlockSize)(ZTWrapOffscreen* handle, int32_t* width, int32_t* height);
    void (*GetVersion)(ZTWrapOffscreen* handle, int32_t* major, int32_t* minor, int32_t* patch);
    // mode 0 read, 1 write; each also sets the block walk up over the locked rectangle.
    int32_t (*LockAll)(ZTWrapOffscreen* handle, int32_t mode);
    int32_t (*LockRect)(ZTWrapOffscreen* handle, int32_t left, int32_t top, int32_t right, int32_t bottom,
                        int32_t mode);
    int32_t (*Unlock)(ZTWrapOffscreen* handle);
    // A block walk without a lock.
    int32_t (*BeginBlocks)(ZTWrapOffscreen* handle, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // 1 and the next block's part of the walked rectangle; 0 at the end or without a walk.
    int32_t (*NextBlock)(ZTWrapOffscreen* handle, SRect* rect);
    int32_t (*MoveToPixel)(ZTWrapOffscreen* handle, int32_t x, int32_t y);
    uint8_t* (*GetAlphaPointer)(ZTWrapOffscreen* handle);
    uint8_t* (*GetColorPointer)(ZTWrapOffscreen* handle);
    int32_t (*GetAlphaRowStep)(ZTWrapOffscreen* handle);
    int32_t (*GetColorRowStep)(ZTWrapOffscreen* handle);
    int32_t (*CopyRect)(ZTWrapOffscreen* target, int32_t dx, int32_t dy, int32_t width, int32_t height,
                        ZTWrapOffscreen* source, int32_t sx, int32_t sy, int32_t inkMask);
    // Frees the blocks that hold only the initial alpha value.
    int32_t (*ReleaseEmptyBlocks)(ZTWrapOffscreen* handle);
};

// Built once, on the first call.
SOffscreenFunctionsForPlugIn* GetOffscreenFunctionsForPlugIn();

} // namespace Zantor
