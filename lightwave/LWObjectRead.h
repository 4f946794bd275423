#pragma once
// Reading LightWave object files (LWO2 and the older LWOB) into an object context: the chunk walks, the
// handlers that fill the object model through the operation table, and the steps that tie it together.
#include <cstdint>
#include <cstdio>

#include "lightwave/LWObjectContext.h"

// Read a file by path; return the context's error (0 on success). option is not used.
int32_t LWObjectLoadLWO2(LWObjectContext* ctx, const char* path, uint32_t option);
int32_t LWObjectLoadLWOB(LWObjectContext* ctx, const char* path, uint32_t option);
// The same over an open, seekable stream (a file or memory); name stands for the path.
int32_t LWObjectLoadLWO2Stream(LWObjectContext* ctx, FILE* stream, const char* name);
int32_t LWObjectLoadLWOBStream(LWObjectContext* ctx, FILE* stream, const char* name);

// Reads with the reader of the kind (1 LWOB, 2 LWO2), then runs on every layer the post-processing steps
// the settings ask for (those built; null settings ask for none).
int32_t LWObjectRead(LWObjectContext* ctx, const char* path, int32_t kind, const LWReadSettings* settings);
// A new context read as LWO2, else as LWOB; null when neither reads.
LWObjectContext* LWObjectOpen(const char* path, const LWReadSettings* settings);
// The same from an open, seekable stream, name standing for its path; settings ask for post-processing
// as LWObjectRead's do.
LWObjectContext* LWObjectOpenStream(FILE* stream, const char* name, const LWReadSettings* settings);

// The memory a read gives its maps and tag tables: this many bytes for each byte read, and a fixed part.
constexpr int64_t LW_READ_MEMORY_PER_BYTE = 4;
constexpr int64_t LW_READ_MEMORY_FIXED = int64_t(16) << 20;

// Helpers of the readers, on the current layer and its active polygon kind.
int32_t LWPointArrayReserve(LWObjectContext* ctx, int32_t n);
int32_t LWPolygonArrayReserve(LWObjectContext* ctx, int32_t n);
LWPTag* LWPTagTablePrepare(LWObjectContext* ctx, uint32_t type, int32_t n);
// Types the tags named by polygon-tag tables and gives polygons of "SURF" tables their surface names.
void LWPTagBindTags(LWObjectContext* ctx);
