#pragma once
// Records of LWOB surface bodies. The image reference and its parameters, which clips are made from.
#include <cstdint>

struct LWOBImageSequence {
    uint16_t size;
    uint16_t offset, flags, loopLength;
};

struct LWOBLayerFields {
    uint16_t size;
    uint32_t fields[2];
};

struct LWOBColourCycle {
    uint16_t size;
    uint16_t values[3];
};

struct LWOBImageRef {
    uint16_t size;
    char name[1026];
    LWOBImageSequence* sequence;
    LWOBLayerFields* layerFields;
    LWOBColourCycle* colourCycle;
};
