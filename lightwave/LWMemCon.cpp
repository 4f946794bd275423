/*
 * Keeps a table of heap blocks in which a slot is found by scanning for its address. Allocation
 * fills the next slot, reallocation rewrites the slot in place, and freeing empties it without
 * lowering the count. Destroying the table then walks the used slots and frees what is left.
 */
#include "lightwave/LWMemCon.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lightwave/LWFile.h"

LWMemCon* LWMemConCreate() {
    auto* table = static_cast<LWMemCon*>(malloc(sizeof(LWMemCon)));
    if (!table) return nullptr;
    table->enable = 0;
    table->count = 0;
    table->total = 0;
    memset(table->sizes, 0, sizeof table->sizes);
    memset(table->addresses, 0, sizeof table->addresses);
    table->allocate = LWMemConAlloc;
    table->reallocate = LWMemConRealloc;
    table->free = LWMemConFree;
    return table;
}

static void Record(LWMemCon* table, void* block, int32_t size) {
    // Emptied slots are not reused, so count is the number of slots ever filled. Once it reaches
    // the limit, further blocks add to the total alone.
    if (table->count < LW_MEMCON_USABLE) {
        table->sizes[table->count] = size;
        table->addresses[table->count] = block;
        ++table->count;
    }
    // The total is kept modulo 2^32, as the report's 32-bit field shows it.
    table->total = int32_t(uint32_t(table->total) + uint32_t(size));
}

void* LWMemConAlloc(LWMemCon* table, int32_t size) {
    if (!table || size <= 0) return nullptr;
    void* block = malloc(size_t(size));
    Record(table, block, size);
    if (block) memset(block, 0, size_t(size));
    return block;
}

void* LWMemConRealloc(LWMemCon* table, void* block, int32_t size) {
    if (!table || size <= 0) return nullptr;
    if (!block) return LWMemConAlloc(table, size);
    // Unlike a new allocation, the bytes gained by growing are not zeroed.
    void* grown = realloc(block, size_t(size));
    if (!grown) return nullptr;  // the old block stays valid and recorded
    for (int32_t i = 0; i < table->count; ++i) {
        if (table->addresses[i] == block) {
            // The old size is taken out before the new one goes in: with blocks of 100 and 40,
            // growing the first to 160 moves the total from 140 to 200.
            table->total = int32_t(uint32_t(table->total) - uint32_t(table->sizes[i]) + uint32_t(size));
            table->sizes[i] = size;
            table->addresses[i] = grown;
            return grown;
        }
    }
    // An unrecorded block (the table was full when it was made) keeps its contents.
    Record(table, grown, size);
    return grown;
}

void LWMemConFree(LWMemCon* table, void* block) {
    if (!table || !block) return;
    for (int32_t i = 0; i < table->count; ++i) {
        if (table->addresses[i] == block) {
            free(block);
            table->total = int32_t(uint32_t(table->total) - uint32_t(table->sizes[i]));
            table->sizes[i] = 0;
            table->addresses[i] = nullptr;
            return;
        }
    }
}

void LWMemConDestroy(LWMemCon** slot) {
    if (!slot || !*slot) return;
    LWMemCon* table = *slot;
    FILE* report = nullptr;
    if (table->enable) {
        report = LWFileOpen("MEMCON.LOG", "wt");
        if (report) fprintf(report, "MEMCON: ALLOC COUNT = %d, TOTAL SIZE = %d\n", table->count, table->total);
    }
    for (int32_t i = 0; i < table->count; ++i) {
        if (!table->addresses[i]) continue;
        if (report)
            fprintf(report, "MEMCON: FREE MEM(%d) SIZE = %d ADDR = <0x%016" PRIxPTR ">\n", i, table->sizes[i],
                    uintptr_t(table->addresses[i]));
        free(table->addresses[i]);
        // A null address marks a slot as released, which is the test at the top of this loop.
        table->addresses[i] = nullptr;
    }
    free(table);
    if (report) fclose(report);
    *slot = nullptr;
}
