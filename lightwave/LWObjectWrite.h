#pragma once
// Writing an object context as an LWO2 or LWOB file: one body writer per kind, run first to measure and
// then to write; surfaces go out in the file's kind.
#include <cstdint>

#include "lightwave/LWObjectContext.h"

struct LWFileCursor;

// kind 1 LWOB, 2 LWO2, any other writes nothing; 0 or the error code.
int32_t LWObjectWrite(LWObjectContext* ctx, const char* path, int32_t kind, uint32_t option);
int32_t LWObjectSaveLWO2(LWObjectContext* ctx, const char* path, uint32_t option);
int32_t LWObjectSaveLWOB(LWObjectContext* ctx, const char* path, uint32_t option);
// One pass in the cursor's mode; the context's error.
int32_t LWO2WriteBody(LWObjectContext* ctx, LWFileCursor* cursor);
int32_t LWOBWriteBody(LWObjectContext* ctx, LWFileCursor* cursor);
