#pragma once
// The parsed form of a CLIP body (the sub-chunks after the clip index): still image, image sequence or
// animation with optional adjustments; parsing, sizing, serialising and dumping, and the clip-level
// operations on display names.
#include <cstdint>
#include <cstdio>

#include "lightwave/LWObjectModel.h"

struct LWObjectContext;
struct LWOBImageRef;

struct LWClipStil {
    uint16_t size;
    char name[LW_PATH_SIZE];
};
struct LWClipIseq {
    uint16_t size;
    uint8_t digits, flags;
    int16_t offset, reserved, start, end;
    char prefix[LW_PATH_SIZE];
    char suffix[LW_NAME_SIZE];
};
struct LWClipAnim {
    uint16_t size;
    char name[LW_PATH_SIZE];
    char server[LW_NAME_SIZE];
};
struct LWClipXref {
    uint16_t size;
    uint32_t index;
    char name[LW_NAME_SIZE];
};
struct LWClipStcc {
    uint16_t size;
    int16_t low, high;
    char name[LW_PATH_SIZE];
};
// CONT, BRIT, SATR, "HUE ", GAMM.
struct LWClipValue {
    uint16_t size;
    float value;
    int32_t envelope;
};
// NEGA, AMOD.
struct LWClipWord {
    uint16_t size;
    uint16_t value;
};
struct LWClipCrop {
    uint16_t size;
    float values[4];
};
struct LWClipAlpha {
    uint16_t size;
    int32_t index;
};
struct LWClipComp {
    uint16_t size;
    int32_t index;
    float opacity;
    int32_t envelope;
};
// IFLT, PFLT.
struct LWClipFilter {
    uint16_t size;
    char server[LW_NAME_SIZE];
    uint16_t flags;
    int32_t dataLength;
    uint8_t* data;
};
struct LWClipFlag {
    uint16_t size;
    uint32_t flags;
};
struct LWClipTime {
    uint16_t size;
    float start, duration, rate;
};

struct LWClip {
    LWClipStil* stil;
    LWClipIseq* iseq;
    LWClipAnim* anim;
    LWClipXref* xref;
    LWClipStcc* stcc;
    LWClipValue* cont;
    LWClipValue* brit;
    LWClipValue* satr;
    LWClipValue* hue;
    LWClipValue* gamm;
    LWClipWord* nega;
    LWClipCrop* crop;
    LWClipAlpha* alph;
    LWClipComp* comp;
    LWClipFilter* iflt;
    LWClipFilter* pflt;
    LWClipFlag* flag;
    LWClipTime* time;
    LWClipWord* amod;
};

LWClip* LWClipParse(LWObjectContext* ctx, int32_t size, const void* body, LWClip* out);
int32_t LWClipSize(LWObjectContext* ctx, LWClip* clip);
// Writes the body into buffer of capacity bytes (nothing past it); returns the body size.
int32_t LWClipSerialise(LWObjectContext* ctx, void* buffer, int32_t capacity, LWClip* clip);
void LWClipDump(LWObjectContext* ctx, const LWClip* clip, FILE* stream);
void LWClipFree(LWObjectContext* ctx, LWClip* clip);

// The display name into text of capacity bytes (cut at a character boundary); returns text.
char* LWClipDisplayName(LWObjectContext* ctx, const LWClip* clip, char* text, int32_t capacity);
// The display name of the clip with that index; an empty text and null when there is none.
char* LWClipGetDisplayName(LWObjectContext* ctx, int32_t index, char* text, int32_t capacity);
int32_t LWClipFindByDisplayName(LWObjectContext* ctx, const char* name);
int32_t LWClipAddStill(LWObjectContext* ctx, const char* fileName);
int32_t LWClipAddFromImage(LWObjectContext* ctx, const LWOBImageRef* image);
int32_t LWClipRefreshName(LWObjectContext* ctx, int32_t position);
LWClip* LWClipFromImage(LWObjectContext* ctx, LWClip* out, const LWOBImageRef* image);
