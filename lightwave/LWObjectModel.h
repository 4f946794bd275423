#pragma once
// The records in which an object context keeps a LightWave object: layers and, inside each layer, the
// points, polygons, normals, texture coordinates, colours, edges, meshes, vertex maps and polygon-tag
// tables; the object-wide tags, clips, envelopes and surfaces. Plain records in zero-filled memory,
// arrays grown by realloc in fixed steps, element references as 32-bit indices with -1 for none.
#include <cstddef>
#include <cstdint>

// Four-character ids as big-endian packings of four ASCII letters.
constexpr uint32_t LWId(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}
constexpr uint32_t LWID_FACE = LWId('F', 'A', 'C', 'E');
constexpr uint32_t LWID_CURV = LWId('C', 'U', 'R', 'V');
constexpr uint32_t LWID_PTCH = LWId('P', 'T', 'C', 'H');
constexpr uint32_t LWID_MBAL = LWId('M', 'B', 'A', 'L');
constexpr uint32_t LWID_BONE = LWId('B', 'O', 'N', 'E');
constexpr uint32_t LWID_SURF = LWId('S', 'U', 'R', 'F');

// Capacities of the fixed text fields.
constexpr int LW_NAME_SIZE = 256;
constexpr int LW_PATH_SIZE = 1024;
constexpr int LW_POLYGON_KINDS = 5;

// Growth steps of the arrays.
constexpr int LW_ELEMENT_STEP = 1024;
constexpr int LW_MAP_STEP = 16;

struct LWMaterial;

struct LWPoint {
    uintptr_t user;  // the point's user block or link record, 0 when none
    int32_t edge;    // an edge whose first point this is, -1 when none
    double position[3];
};

// Per (channel, texture layer) the texture-coordinate index of each vertex of a polygon.
struct LWTextureChannelValues {
    uint16_t channel;
    uint16_t textureLayer;
    int32_t* values;  // vertexCount entries
    LWTextureChannelValues* next;
};

struct LWPolygon {
    uintptr_t user;
    uint16_t flags;
    int32_t meshed;
    int32_t index;
    const char* surfaceName;  // text of the polygon's "SURF" tag, owned by the tag list
    int32_t surface;
    int32_t sortKey;
    int32_t vertexCount;
    int32_t* points;
    int32_t* normals;
    int32_t* selectedTexCoords;  // the values of one of textureNodes, not owned
    int32_t* colours;
    int32_t edge;
    LWTextureChannelValues* textureNodes;
    double normal[3];
};

struct LWNormal {
    uintptr_t user;
    double vector[3];
};

struct LWTexCoord {
    uintptr_t user;
    double u, v, w;
};

struct LWColour {
    uintptr_t user;
    float r, g, b, a;
};

// Winged edge: the right polygon runs p0 to p1, the left one p1 to p0.
struct LWEdge {
    int32_t p0, p1;
    int32_t rightPolygon, leftPolygon;
    int32_t rightNext, leftNext;
};

struct LWMeshNode {
    int32_t corner;
    int32_t point;
    int32_t polygon;
    LWMeshNode* next;
    LWMeshNode* previous;
};

struct LWMesh {
    uint32_t key;
    int32_t surface;
    int32_t type;  // 0 triangle strip, 1 fan, 2 line strip, 3 point list
    int32_t nodeCount;
    LWMeshNode* first;
};

struct LWVMap {
    int32_t index;
    uint32_t type;
    char name[LW_NAME_SIZE];
    int32_t dimension;
    int32_t count;
    int32_t capacity;       // of indexByPoint, over the layer's points
    int32_t entryCapacity;  // of points and values, over the entries
    int32_t* points;
    float* values;  // count x dimension, entry-major
    // The entry of each point: while the map holds few of the layer's points, (point, entry) pairs in an
    // open hash of slotCapacity slots; then indexByPoint, by point. LWVMapEntryOf reads either.
    int32_t* indexByPoint;
    int32_t* slots;
    int32_t slotCapacity;
};

struct LWVMadValue {
    int32_t polygon;
    float* values;
    LWVMadValue* next;
};

struct LWVMadEntry {
    int32_t point;
    int32_t length;  // of the values list
    LWVMadValue* values;
    LWVMadValue* last;
};

struct LWVMadPairs;

struct LWVMad {
    int32_t index;
    uint32_t type;
    uint32_t polygonKind;
    char name[LW_NAME_SIZE];
    int32_t dimension;
    int32_t count;
    int32_t capacity;       // of indexByPoint, over the layer's points
    int32_t entryCapacity;  // of entries
    LWVMadEntry* entries;
    // The entry of each point, as a vertex map keeps it.
    int32_t* indexByPoint;
    int32_t* slots;
    int32_t slotCapacity;
    LWVMadPairs* pairs;  // the values of the points holding many, by (point, polygon); made on first use
};

struct LWPTag {
    int32_t index;
    uint32_t type;
    int32_t count;
    int32_t capacity;
    int32_t* polygons;
    int32_t* tags;
    int32_t* indexByPolygon;
};

struct LWPolygonList {
    uint32_t kind;
    int32_t polygonCount, polygonCapacity;
    int32_t ptagCount, ptagCapacity;
    LWPolygon* polygons;
    LWPTag* ptags;
};

struct LWLayer {
    int32_t index;
    int32_t number;
    int32_t parent;  // the parent's layer number, -1 none
    char name[LW_NAME_SIZE];
    uint16_t flags;
    double pivot[3];
    double boundsMin[3];
    double boundsMax[3];
    uint32_t polygonKind;  // the current polygon list; 0 until one is selected
    int32_t pointCount, pointCapacity;
    int32_t polygonCount, polygonCapacity;
    int32_t normalCount, normalCapacity;
    int32_t texCoordCount, texCoordCapacity;
    int32_t edgeCount, edgeCapacity;
    int32_t colourCount, colourCapacity;
    int32_t ptagCount, ptagCapacity;
    int32_t vmapCount, vmapCapacity;
    int32_t vmadCount, vmadCapacity;
    int32_t meshCount, meshCapacity;
    void* pointUserBlock;
    void* normalUserBlock;
    void* polygonUserBlock;
    LWPoint* points;
    LWPolygon* polygons;
    LWNormal* normals;
    LWTexCoord* texCoords;
    LWEdge* edges;
    LWColour* colours;
    LWMesh* meshes;
    LWPTag* ptags;
    LWVMap* vmaps;
    LWVMad* vmads;
    struct LWMapNames* mapNames;  // the maps by type and name, made on the first lookup; owned
    LWPolygonList polygonLists[LW_POLYGON_KINDS];
    LWLayer* next;
    // Whether the point and normal user blocks hold element links, whose arrays go with them.
    uint8_t pointUserLinks;
    uint8_t normalUserLinks;
};

struct LWTag {
    int32_t flags;
    int32_t id;
    uint32_t type;  // 0 untyped
    char name[LW_NAME_SIZE];
    LWTag* next;
};

struct LWClipEntry {
    int32_t index;
    int32_t size;
    uint8_t* data;
    char name[LW_NAME_SIZE];
    LWClipEntry* next;
};

struct LWEnvelopeEntry {
    int32_t index;
    int32_t size;
    uint8_t* data;
    LWEnvelopeEntry* next;
};

struct LWSurface {
    uint32_t flags;
    uint32_t options;  // bit 0: the surface's polygons take no part in normal computation
    int32_t id;
    char name[LW_NAME_SIZE];
    char sourceName[LW_NAME_SIZE];
    int32_t dataSize;
    uint8_t* data;
    LWMaterial* material;
    LWSurface* next;
};

// The use of a point or a normal by polygon corners, held in its user block (16 bytes on 32-bit
// builds, the size of the record here).
struct LWElementLinks {
    int32_t count;
    int32_t capacity;
    int32_t* polygons;
    int32_t* corners;
};
