#pragma once
// Surface bodies in the other file kind: a surface entry asked for in a kind gets a copy whose body is in
// that kind, converted between the parsed LWOB and LWO2 forms when the context holds the other one.
#include <cstdint>

#include "lightwave/LWObjectModel.h"

struct LWObjectContext;
struct LWOBSurfaceChunks;
struct LWO2SurfaceChunks;
struct LWOBTexture;
struct LWO2TextureBlock;
struct LWO2TextureMap;

// A new copy of the entry (null when memory runs out); kind 1 LWOB, 2 LWO2. When no conversion is needed
// the copy shares the entry's body.
LWSurface* LWSurfaceInKind(LWObjectContext* ctx, LWSurface* surface, int32_t kind);
LWSurface* LWSurfaceGetInKind(LWObjectContext* ctx, int32_t id, int32_t kind);
LWSurface* LWSurfaceFindInKind(LWObjectContext* ctx, const char* name, int32_t kind);
void LWSurfaceFreeInKind(LWObjectContext* ctx, LWSurface* copy);

// Zero-fill out, fill it from in, and answer its packed size.
int32_t LWO2ToLWOBSurface(LWObjectContext* ctx, LWOBSurfaceChunks* out, const LWO2SurfaceChunks* in);
int32_t LWOBToLWO2Surface(LWObjectContext* ctx, const LWOBSurfaceChunks* in, LWO2SurfaceChunks* out);

// The steps of the LWOB to LWO2 conversion: one block per LWOB texture; a new zero-filled block with its
// header (ordinal 0x80, enabled); a block's texture map with its parts and unit scale (the block's own
// when it has one). Null when memory runs out.
void LWOBTextureToLWO2Block(LWObjectContext* ctx, const LWOBTexture& texture, LWO2SurfaceChunks* out);
LWO2TextureBlock* LWO2AddBlock(LWObjectContext* ctx, LWO2SurfaceChunks* out);
LWO2TextureMap* LWO2BlockAddTMap(LWObjectContext* ctx, LWO2TextureBlock* block);

// The tables of the conversions; 0 or null for none.
int32_t LWO2ToLWOBChannel(int32_t lwo2Channel);
int32_t LWOBToLWO2Channel(int32_t lwobTexture);
const char* LWOBProjectionName(int32_t projection);
// "IMAP" for the five image-map type names, else "PROC"; the projection of an image-map name (0 for others).
uint32_t LWOBTypeToHeaderType(const char* typeName);
int32_t LWOBProjectionCode(const char* typeName);
// 1 for the twelve known procedurals (out empty where the kind has none), 0 for any other (copied).
int32_t LWO2ToLWOBProcName(int32_t channel, const char* name, char* out, int32_t capacity);
int32_t LWOBToLWO2ProcName(const char* name, char* out, int32_t capacity);
int32_t LWIntLog2(int32_t n);
