#pragma once
// Helpers shared by the object model's implementation files; not part of the library's interface.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lightwave/LWObjectContext.h"

// Counts bytes against the read's budget; false past it, the read then refused as too large.
inline bool LWBudgetCharge(LWObjectContext* ctx, int64_t bytes) {
    if (ctx->budgetLimit <= 0) return true;
    if (bytes > ctx->budgetLimit - ctx->budgetUsed) {
        ctx->budgetRefused = true;
        ctx->error = LW_ERROR_BAD_FORMAT;
        return false;
    }
    ctx->budgetUsed += bytes;
    return true;
}

// The error of an allocation refused: the budget's when it refused, else out of memory.
inline int32_t LWAllocationError(LWObjectContext* ctx) {
    return ctx->error = ctx->budgetRefused ? LW_ERROR_BAD_FORMAT : LW_ERROR_MEMORY;
}

// Drops the index of a layer's maps by type and name (made again on the next lookup).
void LWForgetMapNames(LWLayer* layer);

// Grows a realloc'd array to newCapacity entries, zero-filling the new ones; false (array unchanged)
// when memory runs out or the size does not fit.
template <typename T>
bool LWResize(T*& array, int32_t& capacity, int64_t newCapacity) {
    if (newCapacity < 0 || newCapacity > INT32_MAX) return false;
    if (newCapacity <= capacity) return true;
    T* grown = static_cast<T*>(realloc(array, size_t(newCapacity) * sizeof(T)));
    if (!grown) return false;
    memset(static_cast<void*>(grown + capacity), 0, size_t(newCapacity - capacity) * sizeof(T));
    array = grown;
    capacity = int32_t(newCapacity);
    return true;
}

// The next capacity of a full array: whole steps, at least one and about half of what it holds, so that
// large objects do not copy their arrays once per step.
inline int64_t LWGrownCapacity(int64_t capacity, int32_t step) {
    const int64_t half = capacity / 2 / step * step;
    return capacity + (half > step ? half : step);
}

// Makes room for one more entry, growing when full.
template <typename T>
bool LWReserveOne(T*& array, int32_t count, int32_t& capacity, int32_t step) {
    if (count < capacity) return true;
    return LWResize(array, capacity, LWGrownCapacity(capacity, step));
}

// A copy of n int32 values, or null when n is 0 or memory runs out.
inline int32_t* LWCopyIndices(const int32_t* values, int32_t n) {
    if (n <= 0) return nullptr;
    auto* copy = static_cast<int32_t*>(malloc(size_t(n) * sizeof(int32_t)));
    if (!copy) return nullptr;
    if (values)
        memcpy(copy, values, size_t(n) * sizeof(int32_t));
    else
        memset(copy, 0, size_t(n) * sizeof(int32_t));
    return copy;
}

// The polygon-list slot of a kind, -1 when the id is none of the five.
int32_t LWPolygonKindSlot(uint32_t kind);
// Selects "FACE" when the current layer has no polygon list selected yet, so that what is added next
// belongs to a list and is kept when another list is selected.
void LWEnsurePolygonKind(LWCtx* ctx);
// Gives a discontinuous value of the point another polygon, its index by (point, polygon) following.
void LWVMadMoveValue(LWVMad& map, int32_t point, LWVMadValue* node, int32_t polygon);
// Drops that index after many polygons were renumbered; it is made again when next needed.
void LWVMadForgetPairs(LWVMad& map);
// Whether a polygon's corners all name points of the layer (a polygon may hold any indices).
bool LWPolygonPointsValid(const LWLayer* layer, const LWPolygon* polygon);
// Frees a polygon's texture nodes with their values; no node stays selected.
void LWPolygonFreeTextureNodes(LWPolygon& polygon);

// Appends a node at the end of a singly linked list.
template <typename T>
void LWListAppend(T*& head, T* node) {
    T** tail = &head;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
}

// The node at a position from 0, or null.
template <typename T>
T* LWListAt(T* head, int32_t position) {
    if (position < 0) return nullptr;
    while (head && position-- > 0) head = head->next;
    return head;
}

// Frees every node of a list (release frees what a node owns) and empties it.
template <typename T, typename Release>
void LWListFree(T*& head, Release release) {
    while (head) {
        T* next = head->next;
        release(head);
        free(head);
        head = next;
    }
}

// Frees an element array of the current layer: count and capacity 0.
template <typename T>
void LWFreeElements(T*& array, int32_t& count, int32_t& capacity) {
    free(array);
    array = nullptr;
    count = capacity = 0;
}

// Frees one per-vertex index array (normals, colours, points) of every polygon of the current list.
inline void LWFreePolygonIndices(LWLayer* layer, int32_t* LWPolygon::*field) {
    for (int32_t i = 0; i < layer->polygonCount; ++i) {
        free(layer->polygons[i].*field);
        layer->polygons[i].*field = nullptr;
    }
}

// Calls visit(polygon, corner) for every corner of the current polygon list that uses a point, in
// (polygon, corner) order, until visit answers true; through the point links when the layer has them.
template <typename Visit>
void LWForEachCornerOfPoint(const LWLayer* layer, int32_t point, Visit visit) {
    if (point < 0 || point >= layer->pointCount) return;
    if (layer->pointUserBlock && layer->pointUserLinks) {
        const auto* links = reinterpret_cast<const LWElementLinks*>(layer->points[point].user);
        if (!links) return;
        for (int32_t i = 0; i < links->count; ++i)
            if (visit(links->polygons[i], links->corners[i])) return;
        return;
    }
    for (int32_t p = 0; p < layer->polygonCount; ++p) {
        const LWPolygon& polygon = layer->polygons[p];
        if (!polygon.points) continue;
        for (int32_t c = 0; c < polygon.vertexCount; ++c)
            if (polygon.points[c] == point && visit(p, c)) return;
    }
}

// An array of n int32 values, all fill; null when n is 0 or memory runs out.
inline int32_t* LWFilledIndices(int32_t n, int32_t fill) {
    int32_t* a = LWCopyIndices(nullptr, n);
    if (a)
        for (int32_t i = 0; i < n; ++i) a[i] = fill;
    return a;
}
