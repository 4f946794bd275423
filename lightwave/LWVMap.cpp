#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>

#include "framework/foundation/ZTHashMix.h"
#include "lightwave/LWInternal.h"
#include "lightwave/LWText.h"

// The common pattern of the three table families: count and walk by type, removal that keeps the
// others in order and renumbers them.
template <typename T>
static int32_t CountOfType(const T* tables, int32_t count, uint32_t type) {
    if (type == 0) return count;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
        if (tables[i].type == type) ++n;
    return n;
}

template <typename T>
static T* NextOfType(T* tables, int32_t count, T* prev, uint32_t type) {
    int32_t from = 0;
    if (prev) {
        if (prev < tables || prev >= tables + count) return nullptr;
        from = int32_t(prev - tables) + 1;
    }
    for (int32_t i = from; i < count; ++i)
        if (type == 0 || tables[i].type == type) return &tables[i];
    return nullptr;
}

// Keeps the tables for which drop is false, in order and renumbered; releases the others.
template <typename T, typename Drop, typename Release>
static void RemoveTables(T*& tables, int32_t& count, int32_t capacity, Drop drop, Release release) {
    if (count <= 0) return;
    T* kept = static_cast<T*>(calloc(size_t(capacity > 0 ? capacity : 1), sizeof(T)));
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (drop(tables[i], i)) {
            release(tables[i]);
        } else if (kept) {
            kept[n] = tables[i];
            kept[n].index = n;
            ++n;
        } else {
            // Without memory for a new array the kept tables move down in place.
            tables[n] = tables[i];
            tables[n].index = n;
            ++n;
        }
    }
    if (kept) {
        free(tables);
        tables = kept;
    }
    count = n;
}

// Appends a zero-filled table of the type at the end of the array; null (error 1) when it cannot grow.
template <typename T>
static T* AppendTable(LWCtx* ctx, T*& tables, int32_t& count, int32_t& capacity, int32_t step, uint32_t type) {
    if (!LWReserveOne(tables, count, capacity, step)) {
        ctx->error = LW_ERROR_MEMORY;
        return nullptr;
    }
    T& table = tables[count];
    memset(static_cast<void*>(&table), 0, sizeof table);
    table.index = count++;
    table.type = type;
    return &table;
}

// The first map of each (type, name) of a layer, by position: looking a map up per polygon walked every
// map of the layer, and a file can hold many. Made on the first lookup, added to by appends and forgotten
// by every other change of the maps.
struct LWMapNames {
    struct KeyHash {
        size_t operator()(const std::string& key) const noexcept { return size_t(Zantor::HashBytes(key.data(), key.size())); }
    };
    using Index = std::unordered_map<std::string, int32_t, KeyHash>;
    std::optional<Index> maps, mads;
};

static std::string NameKey(uint32_t type, const char* name) {
    std::string key(reinterpret_cast<const char*>(&type), sizeof type);
    key += name;
    return key;
}

void LWForgetMapNames(LWLayer* layer) {
    delete layer->mapNames;
    layer->mapNames = nullptr;
}

static std::optional<LWMapNames::Index>& NamesOf(LWMapNames& names, const LWVMap*) { return names.maps; }
static std::optional<LWMapNames::Index>& NamesOf(LWMapNames& names, const LWVMad*) { return names.mads; }

// A table appended at the end: the index, when made, takes it unless an earlier one has its name.
template <typename T>
static void NameAppended(LWLayer* layer, const T& table) {
    if (!layer->mapNames) return;
    auto& index = NamesOf(*layer->mapNames, &table);
    if (!index) return;
    try {
        index->emplace(NameKey(table.type, table.name), table.index);
    } catch (const std::bad_alloc&) {
        index.reset();
    }
}

template <typename T>
static T* FindNamed(LWLayer* layer, T* tables, int32_t count, uint32_t type, const char* name) {
    if (!name) return nullptr;
    try {
        if (!layer->mapNames) layer->mapNames = new LWMapNames;
        auto& index = NamesOf(*layer->mapNames, tables);
        if (!index) {
            index.emplace();
            for (int32_t i = 0; i < count; ++i) index->emplace(NameKey(tables[i].type, tables[i].name), i);
        }
        const auto found = index->find(NameKey(type, name));
        if (found == index->end()) return nullptr;
        // A host may rename a table in place; the walk answers then.
        if (found->second < count && tables[found->second].type == type && strcmp(tables[found->second].name, name) == 0)
            return &tables[found->second];
        LWForgetMapNames(layer);
    } catch (const std::bad_alloc&) {
        LWForgetMapNames(layer);
    }
    for (int32_t i = 0; i < count; ++i)
        if (tables[i].type == type && strcmp(tables[i].name, name) == 0) return &tables[i];
    return nullptr;
}

// Releases the tables of the type (every table for type 0); the others keep their order.
template <typename T, typename Release>
static void FreeOfType(T*& tables, int32_t& count, int32_t& capacity, uint32_t type, Release release) {
    if (type != 0) {
        RemoveTables(tables, count, capacity, [type](const T& t, int32_t) { return t.type == type; }, release);
        return;
    }
    for (int32_t i = 0; i < count; ++i) release(tables[i]);
    free(tables);
    tables = nullptr;
    count = capacity = 0;
}

// Grows the by-element index of a table (and its parallel arrays) to `grown` entries when it holds fewer
// than `needed`, counting the growth against a read's budget; new index entries are -1.
template <typename... Arrays>
static bool GrowIndexed(LWCtx* ctx, int32_t& capacity, int32_t*& indexByElement, int64_t needed, int64_t grown,
                        Arrays*&... arrays) {
    if (needed <= capacity) return true;
    if (!LWBudgetCharge(ctx, (grown - capacity) * int64_t(sizeof(int32_t) + (0 + ... + sizeof(*arrays))))) return false;
    int32_t c = capacity;
    if (!LWResize(indexByElement, c, grown)) return false;
    bool ok = true;
    ((ok = ok && [&] {
          int32_t ci = capacity;
          return LWResize(arrays, ci, grown);
      }()),
     ...);
    if (!ok) return false;
    for (int64_t i = capacity; i < grown; ++i) indexByElement[i] = -1;
    capacity = int32_t(grown);
    return true;
}

// ---- the entry of each point ------------------------------------------------------------------------

// A map's entry of each point: an open hash of (point, entry) pairs while the map holds fewer than a
// quarter of the layer's points, then an index by point. A rig's many small weight maps over a large layer
// so cost what they hold, and neither form costs more than four words per entry.
constexpr int64_t kDenseShare = 4;
constexpr int32_t kFirstSlots = 16;

// The top bits of a 64-bit product, which every bit of the point moves (the low bits of a product depend
// on the point's low bits alone).
static uint32_t SlotOf(int32_t point, int32_t slotCapacity) {
    const int bits = std::countr_zero(uint32_t(slotCapacity));
    return bits == 0 ? 0 : uint32_t((uint64_t(uint32_t(point)) * Zantor::HashMultiplier()) >> (64 - bits));
}

static int32_t EntryOfPoint(const int32_t* index, int32_t capacity, const int32_t* slots, int32_t slotCapacity,
                            int32_t point) {
    if (point < 0) return -1;
    if (index) return point < capacity ? index[point] : -1;
    if (!slots) return -1;
    for (uint32_t s = SlotOf(point, slotCapacity);; s = (s + 1) & uint32_t(slotCapacity - 1)) {
        if (slots[2 * s] == point) return slots[2 * s + 1];
        if (slots[2 * s] < 0) return -1;
    }
}

static void PutSlot(int32_t* slots, int32_t slotCapacity, int32_t point, int32_t entry) {
    uint32_t s = SlotOf(point, slotCapacity);
    while (slots[2 * s] >= 0) s = (s + 1) & uint32_t(slotCapacity - 1);
    slots[2 * s] = point;
    slots[2 * s + 1] = entry;
}

// A map's index by point covers the layer's points: made at their count, so that a map of a few points
// over a small layer is charged for that layer, and grown by steps when points are added after it.
static bool GrowByPoint(LWCtx* ctx, int32_t& capacity, int32_t*& index, int32_t pointCount) {
    return GrowIndexed(ctx, capacity, index, pointCount,
                       capacity == 0 ? int64_t(pointCount) : LWGrownCapacity(pointCount, LW_ELEMENT_STEP));
}

// Records the entry of a point the map does not hold yet; count is the number of entries before it and
// pointOf(e) the point of entry e. False when the read's budget or memory runs out.
template <typename PointOf>
static bool IndexEntry(LWCtx* ctx, int32_t& capacity, int32_t*& index, int32_t*& slots, int32_t& slotCapacity,
                       int32_t count, int32_t pointCount, int32_t point, int32_t entry, PointOf pointOf) {
    if (!index && (int64_t(count) + 1) * kDenseShare >= pointCount) {
        if (!GrowByPoint(ctx, capacity, index, pointCount)) return false;
        for (int32_t e = 0; e < count; ++e) index[pointOf(e)] = e;
        free(slots);
        slots = nullptr;
        slotCapacity = 0;
    }
    if (index) {
        if (!GrowByPoint(ctx, capacity, index, pointCount)) return false;
        index[point] = entry;
        return true;
    }
    if ((int64_t(count) + 1) * 2 > slotCapacity) {
        const int64_t grown = slotCapacity ? int64_t(slotCapacity) * 2 : kFirstSlots;
        if (grown > INT32_MAX / 2 || !LWBudgetCharge(ctx, (grown - slotCapacity) * 2 * int64_t(sizeof(int32_t))))
            return false;
        auto* fresh = static_cast<int32_t*>(malloc(size_t(grown) * 2 * sizeof(int32_t)));
        if (!fresh) return false;
        for (int64_t i = 0; i < grown; ++i) fresh[2 * i] = -1;
        for (int32_t e = 0; e < count; ++e) PutSlot(fresh, int32_t(grown), pointOf(e), e);
        free(slots);
        slots = fresh;
        slotCapacity = int32_t(grown);
    }
    PutSlot(slots, slotCapacity, point, entry);
    return true;
}

// ---- vertex maps -------------------------------------------------------------------------------------

static void ReleaseVMap(LWVMap& map) {
    free(map.points);
    free(map.values);
    free(map.indexByPoint);
    free(map.slots);
    map.points = nullptr;
    map.values = nullptr;
    map.indexByPoint = nullptr;
    map.slots = nullptr;
    map.count = map.capacity = map.entryCapacity = map.slotCapacity = 0;
}

int32_t LWVMapEntryOf(const LWVMap* map, int32_t point) {
    return map ? EntryOfPoint(map->indexByPoint, map->capacity, map->slots, map->slotCapacity, point) : -1;
}

int32_t LWVMapCount(LWCtx* ctx, uint32_t type) {
    LWLayer* layer = ctx->currentLayer;
    return layer ? CountOfType(layer->vmaps, layer->vmapCount, type) : 0;
}

LWVMap* LWVMapNext(LWCtx* ctx, LWVMap* prev, uint32_t type) {
    LWLayer* layer = ctx->currentLayer;
    return layer ? NextOfType(layer->vmaps, layer->vmapCount, prev, type) : nullptr;
}

int32_t LWVMapAdd(LWCtx* ctx, uint32_t type, const char* name, int32_t dimension) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || dimension < 0) return -1;
    LWVMap* map = AppendTable(ctx, layer->vmaps, layer->vmapCount, layer->vmapCapacity, LW_MAP_STEP, type);
    if (!map) return -1;
    LWTextCopy(map->name, sizeof map->name, name);
    map->dimension = dimension;
    NameAppended(layer, *map);
    return map->index;
}

// A map's entries grow from a few, doubling up to a whole element step and by the element steps after:
// a rig's many maps of a point or two are charged to the read's budget for what they hold.
constexpr int64_t kFirstEntries = 4;

static int64_t GrownEntryCapacity(int64_t capacity) {
    if (capacity >= LW_ELEMENT_STEP) return LWGrownCapacity(capacity, LW_ELEMENT_STEP);
    return capacity == 0 ? kFirstEntries : std::min<int64_t>(capacity * 2, LW_ELEMENT_STEP);
}

// Room for one more entry: the points and values grow with the entries.
static bool GrowVMap(LWCtx* ctx, LWVMap& map) {
    if (map.count < map.entryCapacity) return true;
    const int64_t grown = GrownEntryCapacity(map.entryCapacity);
    const int64_t d = map.dimension > 0 ? map.dimension : 0;
    if (grown > INT32_MAX || !LWBudgetCharge(ctx, (grown - map.entryCapacity) * int64_t(sizeof(int32_t) + sizeof(float) * size_t(d))))
        return false;
    if (d > 0) {
        auto* values = static_cast<float*>(realloc(map.values, size_t(grown) * size_t(d) * sizeof(float)));
        if (!values) return false;
        map.values = values;
    }
    int32_t c = map.entryCapacity;
    if (!LWResize(map.points, c, grown)) return false;
    map.entryCapacity = int32_t(grown);
    return true;
}

int32_t LWVMapSet(LWCtx* ctx, int32_t index, int32_t point, const float* values) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || index < 0 || index >= layer->vmapCount) return LW_ERROR_PARAM;
    if (point < 0 || point >= layer->pointCount) return LW_ERROR_PARAM;
    LWVMap& map = layer->vmaps[index];
    const size_t d = size_t(map.dimension);
    int32_t entry = LWVMapEntryOf(&map, point);
    if (entry < 0) {
        if (!GrowVMap(ctx, map) ||
            !IndexEntry(ctx, map.capacity, map.indexByPoint, map.slots, map.slotCapacity, map.count, layer->pointCount,
                        point, map.count, [&map](int32_t e) { return map.points[e]; }))
            return LWAllocationError(ctx);
        entry = map.count++;
        map.points[entry] = point;
    }
    if (d > 0) {
        if (values)
            memcpy(map.values + size_t(entry) * d, values, d * sizeof(float));
        else
            memset(map.values + size_t(entry) * d, 0, d * sizeof(float));
    }
    return LW_OK;
}

LWVMap* LWVMapFind(LWCtx* ctx, uint32_t type, const char* name) {
    LWLayer* layer = ctx->currentLayer;
    return layer ? FindNamed(layer, layer->vmaps, layer->vmapCount, type, name) : nullptr;
}

float* LWVMapGet(LWCtx*, LWVMap* map, int32_t point) {
    const int32_t entry = LWVMapEntryOf(map, point);
    if (entry < 0 || map->dimension <= 0) return nullptr;
    return map->values + size_t(entry) * size_t(map->dimension);
}

int32_t LWVMapFree(LWCtx* ctx, uint32_t type) {
    ctx->ops.VMadFree(ctx, type);
    LWLayer* layer = ctx->currentLayer;
    if (layer) LWForgetMapNames(layer);
    if (layer) FreeOfType(layer->vmaps, layer->vmapCount, layer->vmapCapacity, type, ReleaseVMap);
    return LW_OK;
}

int32_t LWVMapDelete(LWCtx* ctx, int32_t position) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || position < 0 || position >= layer->vmapCount) return LW_ERROR_PARAM;
    const LWVMap& map = layer->vmaps[position];
    if (LWVMad* mad = ctx->ops.VMadFind(ctx, map.type, map.name)) ctx->ops.VMadDelete(ctx, mad->index);
    LWForgetMapNames(layer);
    RemoveTables(layer->vmaps, layer->vmapCount, layer->vmapCapacity,
                 [position](const LWVMap&, int32_t i) { return i == position; }, ReleaseVMap);
    return LW_OK;
}

int32_t LWVMapClear(LWCtx* ctx, int32_t position) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || position < 0 || position >= layer->vmapCount) return LW_ERROR_PARAM;
    LWVMap& map = layer->vmaps[position];
    if (LWVMad* mad = ctx->ops.VMadFind(ctx, map.type, map.name)) ctx->ops.VMadClear(ctx, mad->index);
    ReleaseVMap(layer->vmaps[position]);
    return LW_OK;
}

int32_t LWVMapRename(LWCtx* ctx, int32_t position, const char* name) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || position < 0 || position >= layer->vmapCount || !name) return LW_ERROR_PARAM;
    LWVMap& map = layer->vmaps[position];
    if (LWVMad* mad = ctx->ops.VMadFind(ctx, map.type, map.name)) LWTextCopy(mad->name, sizeof mad->name, name);
    LWTextCopy(map.name, sizeof map.name, name);
    LWForgetMapNames(layer);
    return LW_OK;
}

// ---- discontinuous vertex maps -----------------------------------------------------------------------

// The values by (point, polygon) of the points whose lists are long: walking such a list for each value of
// the point made the values' reads cost the square of their count. Short lists are walked.
// The file chooses the polygon numbers of the keys: with the identity hash, numbers congruent modulo the
// bucket count would all land in one bucket.
struct LWVMadPairs {
    std::unordered_map<uint64_t, LWVMadValue*, Zantor::ZTMixedHash> byKey;
};

constexpr int32_t kShortList = 8;
// What one value held in the pairs is counted at: the hash node and its share of the buckets.
constexpr int64_t kPairBytes = 48;

static uint64_t PairKey(int32_t point, int32_t polygon) { return uint64_t(uint32_t(point)) << 32 | uint32_t(polygon); }

static bool Indexed(const LWVMadEntry& entry) { return entry.length > kShortList; }

static int32_t EntryIndexOf(const LWVMad& map, int32_t point) {
    return EntryOfPoint(map.indexByPoint, map.capacity, map.slots, map.slotCapacity, point);
}

static const LWVMadEntry* EntryOf(const LWVMad& map, int32_t point) {
    const int32_t entry = EntryIndexOf(map, point);
    return entry < 0 ? nullptr : &map.entries[entry];
}

void LWVMadForgetPairs(LWVMad& map) {
    delete map.pairs;
    map.pairs = nullptr;
}

// False when memory runs out. The first value of a pair held twice is the one kept, as a walk finds it.
static bool AddPairs(LWVMadPairs& pairs, const LWVMadEntry& entry) {
    try {
        for (LWVMadValue* node = entry.values; node; node = node->next) pairs.byKey.emplace(PairKey(entry.point, node->polygon), node);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The pairs, made from the long lists when missing; null when memory runs out (the lists are walked then).
static LWVMadPairs* Pairs(LWVMad& map) {
    if (map.pairs) return map.pairs;
    auto* pairs = new (std::nothrow) LWVMadPairs;
    if (!pairs) return nullptr;
    for (int32_t e = 0; e < map.count; ++e)
        if (Indexed(map.entries[e]) && !AddPairs(*pairs, map.entries[e])) {
            delete pairs;
            return nullptr;
        }
    return map.pairs = pairs;
}

void LWVMadMoveValue(LWVMad& map, int32_t point, LWVMadValue* node, int32_t polygon) {
    const LWVMadEntry* entry = EntryOf(map, point);
    const bool indexed = map.pairs && entry && Indexed(*entry);
    if (indexed) {
        const auto found = map.pairs->byKey.find(PairKey(point, node->polygon));
        if (found != map.pairs->byKey.end() && found->second == node) map.pairs->byKey.erase(found);
    }
    node->polygon = polygon;
    if (indexed) {
        try {
            map.pairs->byKey.emplace(PairKey(point, polygon), node);
        } catch (const std::bad_alloc&) {
            LWVMadForgetPairs(map);
        }
    }
}

static void ReleaseVMad(LWVMad& map) {
    for (int32_t i = 0; i < map.count; ++i) {
        LWVMadValue* node = map.entries[i].values;
        while (node) {
            LWVMadValue* next = node->next;
            free(node->values);
            free(node);
            node = next;
        }
    }
    free(map.entries);
    free(map.indexByPoint);
    free(map.slots);
    LWVMadForgetPairs(map);
    map.entries = nullptr;
    map.indexByPoint = nullptr;
    map.slots = nullptr;
    map.count = map.capacity = map.entryCapacity = map.slotCapacity = 0;
}

int32_t LWVMadCount(LWCtx* ctx, uint32_t type) {
    LWLayer* layer = ctx->currentLayer;
    return layer ? CountOfType(layer->vmads, layer->vmadCount, type) : 0;
}

LWVMad* LWVMadNext(LWCtx* ctx, LWVMad* prev, uint32_t type) {
    LWLayer* layer = ctx->currentLayer;
    return layer ? NextOfType(layer->vmads, layer->vmadCount, prev, type) : nullptr;
}

int32_t LWVMadAdd(LWCtx* ctx, uint32_t type, const char* name, int32_t dimension) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || dimension < 0) return -1;
    LWVMad* map = AppendTable(ctx, layer->vmads, layer->vmadCount, layer->vmadCapacity, LW_ELEMENT_STEP, type);
    if (!map) return -1;
    map->polygonKind = layer->polygonKind;
    LWTextCopy(map->name, sizeof map->name, name);
    map->dimension = dimension;
    NameAppended(layer, *map);
    return map->index;
}

static LWVMadValue* FindValue(LWVMad& map, int32_t point, int32_t polygon) {
    const LWVMadEntry* entry = EntryOf(map, point);
    if (!entry) return nullptr;
    if (Indexed(*entry))
        if (LWVMadPairs* pairs = Pairs(map)) {
            const auto found = pairs->byKey.find(PairKey(point, polygon));
            return found == pairs->byKey.end() ? nullptr : found->second;
        }
    for (LWVMadValue* node = entry->values; node; node = node->next)
        if (node->polygon == polygon) return node;
    return nullptr;
}

// Room for one more point's entry.
static bool GrowVMadEntries(LWCtx* ctx, LWVMad& map) {
    if (map.count < map.entryCapacity) return true;
    const int64_t grown = GrownEntryCapacity(map.entryCapacity);
    if (!LWBudgetCharge(ctx, (grown - map.entryCapacity) * int64_t(sizeof(LWVMadEntry)))) return false;
    return LWResize(map.entries, map.entryCapacity, grown);
}

int32_t LWVMadSet(LWCtx* ctx, int32_t index, int32_t point, int32_t polygon, const float* values) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || index < 0 || index >= layer->vmadCount) return LW_ERROR_PARAM;
    if (point < 0 || point >= layer->pointCount || polygon < 0 || polygon >= layer->polygonCount)
        return LW_ERROR_PARAM;
    LWVMad& map = layer->vmads[index];
    const size_t d = map.dimension > 0 ? size_t(map.dimension) : 0;
    if (LWVMadValue* node = FindValue(map, point, polygon)) {
        if (d > 0) {
            if (values)
                memcpy(node->values, values, d * sizeof(float));
            else
                memset(node->values, 0, d * sizeof(float));
        }
        return LW_OK;
    }
    int32_t entry = EntryIndexOf(map, point);
    if (entry < 0 && !GrowVMadEntries(ctx, map)) return LWAllocationError(ctx);
    // The list's values go to the pairs when it grows past short, each later one as it comes.
    const LWVMadEntry* held = entry < 0 ? nullptr : &map.entries[entry];
    const int32_t length = (held ? held->length : 0) + 1;
    const int64_t pairBytes = length == kShortList + 1 ? length * kPairBytes : length > kShortList ? kPairBytes : 0;
    if (!LWBudgetCharge(ctx, int64_t(sizeof(LWVMadValue) + d * sizeof(float)) + pairBytes)) return LWAllocationError(ctx);
    auto* node = static_cast<LWVMadValue*>(calloc(1, sizeof(LWVMadValue)));
    if (node && d > 0) {
        node->values = static_cast<float*>(malloc(d * sizeof(float)));
        if (!node->values) {
            free(node);
            node = nullptr;
        } else if (values) {
            memcpy(node->values, values, d * sizeof(float));
        } else {
            memset(node->values, 0, d * sizeof(float));
        }
    }
    if (!node) {
        ctx->error = LW_ERROR_MEMORY;
        return LW_ERROR_MEMORY;
    }
    node->polygon = polygon;
    if (entry < 0) {
        if (!IndexEntry(ctx, map.capacity, map.indexByPoint, map.slots, map.slotCapacity, map.count, layer->pointCount,
                        point, map.count, [&map](int32_t e) { return map.entries[e].point; })) {
            free(node->values);
            free(node);
            return LWAllocationError(ctx);
        }
        entry = map.count++;
        map.entries[entry] = LWVMadEntry{point, 0, nullptr, nullptr};
    }
    LWVMadEntry& at = map.entries[entry];
    (at.values ? at.last->next : at.values) = node;
    at.last = node;
    ++at.length;
    // Pairs not yet made are made from the lists when first needed.
    if (Indexed(at) && map.pairs) {
        bool added = true;
        if (at.length == kShortList + 1) {
            added = AddPairs(*map.pairs, at);
        } else {
            try {
                map.pairs->byKey.emplace(PairKey(point, polygon), node);
            } catch (const std::bad_alloc&) {
                added = false;
            }
        }
        if (!added) LWVMadForgetPairs(map);
    }
    return LW_OK;
}

LWVMad* LWVMadFind(LWCtx* ctx, uint32_t type, const char* name) {
    LWLayer* layer = ctx->currentLayer;
    return layer ? FindNamed(layer, layer->vmads, layer->vmadCount, type, name) : nullptr;
}

float* LWVMadGet(LWCtx*, LWVMad* map, int32_t point, int32_t polygon) {
    if (!map) return nullptr;
    LWVMadValue* node = FindValue(*map, point, polygon);
    return node ? node->values : nullptr;
}

int32_t LWVMadFree(LWCtx* ctx, uint32_t type) {
    LWLayer* layer = ctx->currentLayer;
    if (layer) LWForgetMapNames(layer);
    if (layer) FreeOfType(layer->vmads, layer->vmadCount, layer->vmadCapacity, type, ReleaseVMad);
    return LW_OK;
}

int32_t LWVMadDelete(LWCtx* ctx, int32_t position) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || position < 0 || position >= layer->vmadCount) return LW_ERROR_PARAM;
    LWForgetMapNames(layer);
    RemoveTables(layer->vmads, layer->vmadCount, layer->vmadCapacity,
                 [position](const LWVMad&, int32_t i) { return i == position; }, ReleaseVMad);
    return LW_OK;
}

int32_t LWVMadClear(LWCtx* ctx, int32_t position) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || position < 0 || position >= layer->vmadCount) return LW_ERROR_PARAM;
    ReleaseVMad(layer->vmads[position]);
    return LW_OK;
}

// ---- polygon-tag tables (of the current polygon list) ------------------------------------------------

static void ReleasePTag(LWPTag& table) {
    free(table.polygons);
    free(table.tags);
    free(table.indexByPolygon);
    table.polygons = table.tags = table.indexByPolygon = nullptr;
    table.count = table.capacity = 0;
}

int32_t LWPTagCount(LWCtx* ctx, uint32_t type) {
    LWLayer* layer = ctx->currentLayer;
    return layer ? CountOfType(layer->ptags, layer->ptagCount, type) : 0;
}

LWPTag* LWPTagNext(LWCtx* ctx, LWPTag* prev, uint32_t type) {
    LWLayer* layer = ctx->currentLayer;
    return layer ? NextOfType(layer->ptags, layer->ptagCount, prev, type) : nullptr;
}

int32_t LWPTagAdd(LWCtx* ctx, uint32_t type) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return -1;
    LWEnsurePolygonKind(ctx);
    LWPTag* table = AppendTable(ctx, layer->ptags, layer->ptagCount, layer->ptagCapacity, LW_ELEMENT_STEP, type);
    return table ? table->index : -1;
}

const char* LWPTagSetPolygon(LWCtx* ctx, int32_t polygon, uint32_t type, const char* name) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || polygon < 0 || polygon >= layer->polygonCount) return nullptr;
    LWPTag* table = ctx->ops.PTagNext(ctx, nullptr, type);
    if (!table) {
        const int32_t position = ctx->ops.PTagAdd(ctx, type);
        if (position < 0) return nullptr;
        table = &layer->ptags[position];
    }
    const int32_t id = ctx->ops.TagAdd(ctx, name, type);
    LWTag* tag = ctx->ops.TagGet(ctx, id);
    if (!tag) {
        ctx->error = LW_ERROR_MEMORY;
        return nullptr;
    }
    int32_t entry = polygon < table->capacity ? table->indexByPolygon[polygon] : -1;
    if (entry >= 0) {
        table->tags[entry] = id;
        return tag->name;
    }
    if (!GrowIndexed(ctx, table->capacity, table->indexByPolygon, int64_t(layer->polygonCount) + 1,
                     LWGrownCapacity(layer->polygonCount, LW_ELEMENT_STEP), table->polygons, table->tags)) {
        LWAllocationError(ctx);
        return nullptr;
    }
    entry = table->count++;
    table->polygons[entry] = polygon;
    table->tags[entry] = id;
    table->indexByPolygon[polygon] = entry;
    return tag->name;
}

int32_t LWPTagCopyPolygon(LWCtx* ctx, int32_t from, int32_t to) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    for (int32_t i = 0; i < layer->ptagCount; ++i) {
        LWPTag* table = &layer->ptags[i];
        LWTag* tag = ctx->ops.PTagOfPolygon(ctx, table, from);
        if (!tag) continue;
        char name[LW_NAME_SIZE];
        memcpy(name, tag->name, sizeof name);
        ctx->ops.PTagSetPolygon(ctx, to, table->type, name);
    }
    return LW_OK;
}

LWPTag* LWPTagGet(LWCtx* ctx, int32_t position) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || position < 0 || position >= layer->ptagCount) return nullptr;
    return &layer->ptags[position];
}

static bool HoldsPolygon(const LWPTag& table, int32_t polygon) {
    if (polygon < 0 || polygon >= table.capacity) return false;
    const int32_t entry = table.indexByPolygon[polygon];
    return entry >= 0 && entry < table.count && table.polygons[entry] == polygon;
}

LWPTag* LWPTagNextOfPolygon(LWCtx* ctx, LWPTag* prev, int32_t polygon, uint32_t type) {
    for (LWPTag* table = ctx->ops.PTagNext(ctx, prev, type); table; table = ctx->ops.PTagNext(ctx, table, type))
        if (HoldsPolygon(*table, polygon)) return table;
    return nullptr;
}

LWTag* LWPTagOfPolygon(LWCtx* ctx, LWPTag* table, int32_t polygon) {
    if (!table || !HoldsPolygon(*table, polygon)) return nullptr;
    return ctx->ops.TagGet(ctx, table->tags[table->indexByPolygon[polygon]]);
}

int32_t LWPTagFree(LWCtx* ctx, uint32_t type) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer) return LW_OK;
    FreeOfType(layer->ptags, layer->ptagCount, layer->ptagCapacity, type, ReleasePTag);
    return type == 0 ? LW_OK : ctx->ops.LayerStorePolygonKind(ctx);
}

int32_t LWPTagDelete(LWCtx* ctx, int32_t position) {
    LWLayer* layer = ctx->currentLayer;
    if (!layer || position < 0 || position >= layer->ptagCount) return LW_ERROR_PARAM;
    RemoveTables(layer->ptags, layer->ptagCount, layer->ptagCapacity,
                 [position](const LWPTag&, int32_t i) { return i == position; }, ReleasePTag);
    return ctx->ops.LayerStorePolygonKind(ctx);
}
