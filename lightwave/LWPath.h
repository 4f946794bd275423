#pragma once
// Path names of the library: portable LightWave paths (drive letter and colon, then "/"-separated
// folders) and backslash-separated native paths, all through one entry point, and the case-blind name
// comparisons. Texts are in the system code page: scans and case folds step over double-byte
// characters, whose trail byte may be "\" or a letter. Outputs take the capacity the caller gives and
// are cut at a character boundary.
#include <cstddef>
#include <cstdint>

struct LWPathRequest {
    char* folder;  // input or output, by operation
    char* fileName;
    char* extension;
    const char* source;  // input path
    char* output;
    uint32_t result;  // 0 done, 1 an argument the operation needs is null, 2 the file does not exist
    // Capacities in bytes of the outputs (terminator included); an output of capacity 0 counts as null.
    uint32_t folderCapacity;
    uint32_t fileNameCapacity;
    uint32_t extensionCapacity;
    uint32_t outputCapacity;
};

enum : int32_t {
    LW_PATH_TO_BACKSLASHES = 1,
    LW_PATH_SPLIT = 2,
    LW_PATH_JOIN = 3,
    LW_PATH_REPLACE_EXTENSION = 4,
    LW_PATH_FILE_NAME = 5,
    LW_PATH_FOLDER = 6,
    LW_PATH_EXTENSION = 7,
    LW_PATH_JOIN_FILE = 8,
    LW_PATH_RELATIVE = 9,
    LW_PATH_PARENT = 10,
    LW_PATH_TO_PORTABLE = 11,
    LW_PATH_TO_NATIVE = 12,
    LW_PATH_EXISTS = 13,
};

// Runs the operation; 1 when the request's result is 0, else 0. Codes outside 1 to 13 do nothing.
int32_t LWPathOp(int32_t code, LWPathRequest* request);

// The operations behind the codes, in code order; each sets the request's result (LWPathOp zeroes it).
void LWPathToBackslashes(LWPathRequest* request);
void LWPathSplit(LWPathRequest* request);
void LWPathJoin(LWPathRequest* request);
void LWPathReplaceExtension(LWPathRequest* request);
void LWPathFileName(LWPathRequest* request);
void LWPathFolder(LWPathRequest* request);
void LWPathExtension(LWPathRequest* request);
void LWPathJoinFile(LWPathRequest* request);
void LWPathRelative(LWPathRequest* request);
void LWPathParent(LWPathRequest* request);
void LWPathToPortable(LWPathRequest* request);
void LWPathToNative(LWPathRequest* request);
void LWPathExists(LWPathRequest* request);

// The output of a conversion (LW_PATH_TO_BACKSLASHES, LW_PATH_TO_PORTABLE, LW_PATH_TO_NATIVE) of source
// into out of capacity bytes; empty when the conversion cannot run.
void LWPathConvert(int32_t code, const char* source, char* out, size_t capacity);

// The last "\" or "/" of the text that is a character of its own (not a trail byte), or null.
const char* LWPathLastSeparator(const char* path);

// 0 when the texts are equal ignoring the case of letters, else 1.
int32_t LWNameEqual(const char* a, const char* b);
// The same over at most the first n bytes.
int32_t LWNamePrefixEqual(const char* a, const char* b, size_t n);
