#pragma once
// What a file plug-in library and its host exchange: the one exported entry point, its selectors and the parameter
// block, and the two small tables only file plug-ins get (the image-project table and the mixed-font table). Every slot
// of the block and the tables is pointer-sized, in a fixed order, and the first holds the size in bytes, so that a
// plug-in can tell what it may read. Paths reach the plug-in as zero-terminated UTF-16 units. Texts a plug-in hands
// back (its result and its work folder) are taken with the block's AllocateUnits, so that the host frees what it
// allocated.
#include <cstdint>

namespace Zantor {

enum EFilePlugInSelector : int32_t {
    kFilePlugInInitialise = 0,
    kFilePlugInTerminate = 1,
    kFilePlugInDescribeKind = 2,
    kFilePlugInBeginKind = 5,
    kFilePlugInConvert = 6,
    kFilePlugInEndKind = 7,
};

struct SFilePlugInParameterBlock {
    uintptr_t blockSize;
    const void* offscreenTable;
    const void* layerTable;
    const void* canvasTable;
    const void* importStreamTable;
    const void* exportStreamTable;
    // The table whose filter entries take fileFilters as their list handle.
    const void* fileKindTable;
    // Written by the plug-in at initialisation.
    uint8_t identifier[16];
    uintptr_t keptValue;
    intptr_t kindCount;
    intptr_t kindIndex;
    void* fileFilters;
    void* lock;
    uintptr_t unused64;
    void* kindRecords;
    // Written by the plug-in at initialisation: the bytes of one kind record, 0 for none.
    intptr_t recordSize;
    uintptr_t unused76[2];
    const char16_t* modulePath;
    void* canvas;
    const char16_t* sourcePath;
    uintptr_t unused96[7];
    // A table this host does not offer: always 0.
    uintptr_t unofferedTable;
    uintptr_t unused128[2];
    // Written by the plug-in when converting.
    char16_t* resultText;
    intptr_t resultUnits;
    char16_t* workFolder;
    intptr_t workFolderUnits;
    const void* mixedFontTable;
    uintptr_t unused156[3];
    const void* imageProjectTable;
    // A folder of the plug-in's own for this call, inside the temporary folder.
    const char16_t* temporaryFolder;
    // Units for resultText and workFolder; null when the memory cannot be had.
    char16_t* (*AllocateUnits)(intptr_t unitCount);
};

using FZTFilePlugInEntryPoint = int32_t (*)(int32_t selector, SFilePlugInParameterBlock* block);
// The name the plug-in library exports its entry point under.
inline constexpr char kFilePlugInEntryPointName[] = "FZTFilePlugInEntryPoint";

struct SImageProjectFunctions {
    uintptr_t tableSize;
    // Appends a temporary page file record to the canvas of a canvas handle; a null name gives an empty name.
    void (*AddTempPageFileData)(void* canvasHandle, const char16_t* pathUnits, int32_t pathUnitCount, int32_t value,
                                const char16_t* nameUnits, int32_t nameUnitCount);
    // Filled by the registered providers, in order; null when none fills them.
    void* providerEntries[7];
};

struct ZTMixedFontFunctions {
    uintptr_t tableSize;
    // Sets the face of one character category of a mixed-font holder; a category outside 1 to 10 is 0.
    void (*SetMixedFont)(void* holderHandle, int32_t category, const char16_t* faceName, int32_t faceNameLength,
                         double scale);
};

} // namespace Zantor
