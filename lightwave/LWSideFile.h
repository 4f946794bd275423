#pragma once
// The text side files beside an object file (".uv" and ".vcl"): their line reader and tokenizer, shared by
// both readers, and the path beside the object.
#include <cstdint>
#include <cstdio>

#include "lightwave/LWObjectContext.h"

constexpr int32_t LW_SIDE_LINE_SIZE = 4096;

struct LWSideFileReader {
    FILE* stream;
    int64_t size;  // bytes of the file, to bound what its counts may allocate
    char path[LW_PATH_SIZE];
    uint32_t flags;
    int32_t version;
};

// Opens the side file of the context's object with the extension (".uv", ".vcl"): 0, or 2 with the path in
// errorDetail when reportPath is set.
int32_t LWSideFileOpen(LWCtx* ctx, LWSideFileReader* reader, const char* extension, bool reportPath);
void LWSideFileClose(LWSideFileReader* reader);
// Bytes of the file after the read position.
int64_t LWSideFileRemaining(const LWSideFileReader* reader);
// The next line that is neither empty nor a comment, without its line end, into a buffer of
// LW_SIDE_LINE_SIZE bytes: its length, 0 at the end of the file, -1 when the line does not fit.
int32_t LWSideFileLine(LWSideFileReader* reader, char* buffer);
// Splits a line in place into at most n tokens, the last one the rest of the line; the number found.
int32_t LWSideFileTokens(char* line, int32_t n, char** tokens);
// Formats a message into errorDetail, appends the side file's path, and answers 7.
int32_t LWSideFileBad(LWCtx* ctx, const LWSideFileReader* reader, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
