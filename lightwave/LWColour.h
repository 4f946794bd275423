#pragma once
// The steps behind the vertex-colour computation of a layer: colours from the layer's colour vertex maps,
// from the surfaces, or from the ".vcl" side file beside the object.
#include <cstdint>
#include <vector>

struct LWObjectContext;
struct LWSideFileReader;

struct LWVertexColour {
    float r, g, b, a;
};

// One ".vcl" entry: the polygon a point's colour belongs to, and the colour's bytes.
struct LWVclEntry {
    int32_t polygon;
    uint8_t r, g, b, a;
};

// Per point its first entry and its entry count; the entries in file order.
struct LWVclTables {
    std::vector<int32_t> first, count;
    std::vector<LWVclEntry> entries;
};

// Colour flags: bit 1 shares equal colours at a point, bit 2 falls back to the surface colours.
int32_t LWColourFromVertexMaps(LWObjectContext* ctx, uint32_t flags);
int32_t LWColourFromSurfaces(LWObjectContext* ctx);
// Reads and applies the side file named like the object with ".vcl"; errorDetail is left empty.
int32_t LWColourReadSideFile(LWObjectContext* ctx, uint32_t flags);
// One colour per corner of the current layer's polygon into out (room for its vertex count): 1 when the
// polygon gets colours, 0 when not.
int32_t LWPolygonVertexColours(LWObjectContext* ctx, int32_t polygon, uint32_t flags, LWVertexColour* out);
// The ".vcl" text of an open reader into tables: 0, 7 for a bad header or count, 0 at an early end.
int32_t LWVclRead(LWObjectContext* ctx, LWSideFileReader* reader, LWVclTables& tables);
// The tables' colours on the current layer's polygons (a polygon with a corner the file misses none).
int32_t LWVclApply(LWObjectContext* ctx, const LWVclTables& tables, uint32_t flags);
