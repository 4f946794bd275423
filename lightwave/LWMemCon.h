#pragma once
// Allocation accounting of a LightWave context: up to 32767 recorded heap blocks with their sizes and a
// running total; destroying the table frees what is still recorded and, when enabled, writes the report
// "MEMCON.LOG" into the current folder. A debugging aid: the library allocates its records directly
// from the C heap and never enables the table.
#include <cstddef>
#include <cstdint>

constexpr int LW_MEMCON_SLOTS = 32768;
constexpr int LW_MEMCON_USABLE = 32767;

struct LWMemCon {
    int32_t enable;
    int32_t count;
    int32_t total;
    int32_t sizes[LW_MEMCON_SLOTS];
    void* addresses[LW_MEMCON_SLOTS];
    void* (*allocate)(LWMemCon* table, int32_t size);
    void* (*reallocate)(LWMemCon* table, void* block, int32_t size);
    void (*free)(LWMemCon* table, void* block);
};

LWMemCon* LWMemConCreate();
void* LWMemConAlloc(LWMemCon* table, int32_t size);
void* LWMemConRealloc(LWMemCon* table, void* block, int32_t size);
void LWMemConFree(LWMemCon* table, void* block);
void LWMemConDestroy(LWMemCon** table);
