/*
 * Prints a context as text, going from the file header through the layers to the surfaces, tags,
 * clips and envelopes. Counts and elements are read straight from the context and its layers,
 * while selections and lookups go through ctx->ops, so a replaced operation takes part. Stored
 * surface, clip and envelope bytes are parsed afresh into a local record, printed and released
 * again. The dump changes the selection: if there are layers, the last one ends up current, and
 * each layer it visits is set to its LWID_FACE polygons.
 */
#include <cstdint>
#include <cstdio>

#include "lightwave/LWByteStream.h"
#include "lightwave/LWClip.h"
#include "lightwave/LWEnvelope.h"
#include "lightwave/LWFormat.h"
#include "lightwave/LWInternal.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/LWO2SurfaceChunks.h"
#include "lightwave/LWOBSurfaceChunks.h"

namespace {

// Gives the name of the lowest bit set in the channel: 64 gives BUMP, and 65 gives COLR because
// bit 0 is met first. With no bit set, or none below bit 8, the result is NONE.
const char* ChannelName(uint16_t channel) {
    // Entry i names bit i, so the order of the names is part of the meaning.
    static const char* const kNames[] = {"COLR", "DIFF", "LUMI", "SPEC", "REFL", "TRAN", "BUMP", "TRNL"};
    // Looks at all sixteen bits although the table has eight names; the test on bit keeps the
    // higher ones from reading past its end.
    for (int bit = 0; bit < 16; ++bit)
        if (channel & (1u << bit)) return bit < 8 ? kNames[bit] : "NONE";
    return "NONE";
}

// Holds an id as four characters and a terminator. Used as a temporary, as in IdText(type).text,
// the text lives until the end of the full expression, which covers the print call; a pointer kept
// longer would dangle.
struct IdText {
    char text[5];
    explicit IdText(uint32_t id) { LWIdToText(id, text); }
};

// Finishes a list whose opening bracket the caller has printed. The last value takes the bracket
// instead of a comma, so 4, 5, 6 become "4,5,6>". Nothing is printed when n is 0.
void Indices(FILE* out, const int32_t* values, int32_t n) {
    for (int32_t i = 0; i < n; ++i) LWPrintf(out, i + 1 < n ? "%d," : "%d>", values[i]);
}

// Works like Indices but also ends the line after the last value: 0.5 and 1 give "0.500000,
// 1.000000>" and a line break.
void Values(FILE* out, const float* values, int32_t n) {
    for (int32_t i = 0; i < n; ++i) LWPrintf(out, i + 1 < n ? "%f, " : "%f>\n", double(values[i]));
}

// Leaves out the polygon count, because polygons are held by kind and Polygons prints one count
// for each kind.
void LayerInfo(LWCtx* ctx, const LWLayer* l, FILE* out) {
    LWPrintf(out, "\n**************  L A Y E R  I N F O  ******************\n");
    LWPrintf(out, "Layer      [%d][%s]\n", l->number, l->name);
    LWPrintf(out, "parent_no  [%d]\n", l->parent);
    LWPrintf(out, "pivot      [%f,%f,%f]\n", l->pivot[0], l->pivot[1], l->pivot[2]);
    LWPrintf(out, "numPnts    [%d]\n", l->pointCount);
    LWPrintf(out, "numNorms   [%d]\n", l->normalCount);
    // The label means texture coordinates here; vertex maps are counted in numVMaps.
    LWPrintf(out, "numMaps    [%d]\n", l->texCoordCount);
    LWPrintf(out, "numCols    [%d]\n", l->colourCount);
    LWPrintf(out, "numEdges   [%d]\n", l->edgeCount);
    LWPrintf(out, "numVMaps   [%d]\n", l->vmapCount);
    LWPrintf(out, "numVMads   [%d]\n", l->vmadCount);
    LWPrintf(out, "bbox <%f,%f,%f> <%f,%f,%f>\n", l->boundsMin[0], l->boundsMin[1], l->boundsMin[2], l->boundsMax[0],
             l->boundsMax[1], l->boundsMax[2]);
    LWPrintf(out, "\n");
    (void)ctx;
}

// Prints each element with its index, which is the number that edges, mesh nodes and polygons use
// to refer to it. A group's closing blank line appears only if the group has entries.
void Elements(LWCtx* ctx, const LWLayer* l, FILE* out) {
    for (int32_t i = 0; i < l->pointCount; ++i) {
        const double* p = l->points[i].position;
        LWPrintf(out, "PNTS [%d] <%f,%f,%f> EDGE_NO <%d>\n", i, p[0], p[1], p[2], l->points[i].edge);
    }
    if (l->pointCount) LWPrintf(out, "\n");
    for (int32_t i = 0; i < l->normalCount; ++i) {
        const double* v = l->normals[i].vector;
        LWPrintf(out, "NORMS [%d] <%f,%f,%f>\n", i, v[0], v[1], v[2]);
    }
    if (l->normalCount) LWPrintf(out, "\n");
    for (int32_t i = 0; i < l->edgeCount; ++i) {
        const LWEdge& e = l->edges[i];
        LWPrintf(out, "EDGES [%d] p0<%d> p1<%d> pol_R<%d> pol_L<%d> edge_R<%d> edge_L<%d>\n", i, e.p0, e.p1, e.rightPolygon,
                 e.leftPolygon, e.rightNext, e.leftNext);
    }
    if (l->edgeCount) LWPrintf(out, "\n");
    for (int32_t i = 0; i < l->meshCount; ++i) {
        const LWMesh& m = l->meshes[i];
        // The lookup may find no surface for the mesh, in which case the name is printed as empty
        // text.
        const LWSurface* s = ctx->ops.SurfaceGet(ctx, m.surface);
        LWPrintf(out, "MESH [%d] TYPE [%d] KEY [0x%08x] SURF <%s> NODES [%d]\n", i, m.type, m.key, s ? s->name : "", m.nodeCount);
        // Nodes are linked and not stored in an array, so the walk ends at null and doesn't depend
        // on the nodeCount printed above it.
        for (const LWMeshNode* n = m.first; n; n = n->next) LWPrintf(out, "\t<POL=%d,PNT=%d,IDX=%d>\n", n->polygon, n->point, n->corner);
    }
    if (l->meshCount) LWPrintf(out, "\n");
    for (int32_t i = 0; i < l->texCoordCount; ++i)
        LWPrintf(out, "MAPS [%d] <%f,%f,%f>\n", i, l->texCoords[i].u, l->texCoords[i].v, l->texCoords[i].w);
    if (l->texCoordCount) LWPrintf(out, "\n");
    for (int32_t i = 0; i < l->colourCount; ++i) {
        const LWColour& c = l->colours[i];
        LWPrintf(out, "COLORS [%d] <%g,%g,%g,%g>\n", i, double(c.r), double(c.g), double(c.b), double(c.a));
    }
    if (l->colourCount) LWPrintf(out, "\n");
    for (int32_t i = 0; i < l->vmapCount; ++i) {
        const LWVMap& m = l->vmaps[i];
        LWPrintf(out, "VMAP [%d] TYPE<%s> NAME<%s> DIM<%d> NPNT<%d>\n", i, IdText(m.type).text, m.name, m.dimension, m.count);
        // A negative dimension is treated as 0. Converted to size_t below, it would otherwise
        // become a huge offset.
        const int32_t d = m.dimension > 0 ? m.dimension : 0;
        for (int32_t e = 0; e < m.count; ++e) {
            LWPrintf(out, "PNTID <%d> <", m.points[e]);
            // All values of a map lie in one array, row after row: with dimension 2, entry 3
            // starts at float 6. The product is formed in size_t so that it can't overflow 32
            // bits.
            Values(out, m.values + size_t(e) * size_t(d), d);
        }
        LWPrintf(out, "\n");
    }
    if (l->vmapCount) LWPrintf(out, "\n");
    for (int32_t i = 0; i < l->vmadCount; ++i) {
        const LWVMad& m = l->vmads[i];
        LWPrintf(out, "VMAD [%d] TYPE<%s> NAME<%s> DIM<%d> NPNT<%d>\n", i, IdText(m.type).text, m.name, m.dimension, m.count);
        const int32_t d = m.dimension > 0 ? m.dimension : 0;
        // Each point entry has a chain of values, one for each polygon, and each value gets its
        // own line. A point with values in two polygons gives two lines although NPNT counts it
        // once.
        for (int32_t e = 0; e < m.count; ++e)
            for (const LWVMadValue* v = m.entries[e].values; v; v = v->next) {
                LWPrintf(out, "PNTID <%d> POLID <%d> <", m.entries[e].point, v->polygon);
                Values(out, v->values, d);
            }
        LWPrintf(out, "\n");
    }
    if (l->vmadCount) LWPrintf(out, "\n");
}

// Expects l to be the current layer: the kind operations act on the current one, while the lists
// are read from l. LWObjectDump selects the layer first for this reason.
void Polygons(LWCtx* ctx, LWLayer* l, FILE* out) {
    // Kind 0 both starts the walk and ends it.
    for (uint32_t kind = ctx->ops.LayerNextPolygonKind(ctx, 0); kind; kind = ctx->ops.LayerNextPolygonKind(ctx, kind)) {
        // Must come before the reads below, since it decides which kind's polygons and tag tables
        // the layer shows.
        ctx->ops.LayerSelectPolygonKind(ctx, kind);
        LWPrintf(out, "NEW POLS CHUNK TYPE [%s]\n\n", IdText(kind).text);
        LWPrintf(out, "NPOLS      [%d]\n", l->polygonCount);
        for (int32_t i = 0; i < l->polygonCount; ++i) {
            const LWPolygon& p = l->polygons[i];
            // A polygon may have no surface name; %s needs a string, so null is printed as empty
            // text.
            LWPrintf(out, "[%d] POLS [%d] SURF<%s> SURF_NO<%d> EDGE_NO<%d> FLAG<0x%04x> PNTS<", i, p.vertexCount,
                     p.surfaceName ? p.surfaceName : "", p.surface, p.edge, unsigned(p.flags));
            Indices(out, p.points, p.vertexCount);
            // Normals and colours are optional, and null means the polygon has none. When present
            // they have one entry for each corner, which is why vertexCount is their length as
            // well.
            if (p.normals) {
                LWPrintf(out, " NORMALS<");
                Indices(out, p.normals, p.vertexCount);
            }
            if (p.colours) {
                LWPrintf(out, " COLORS<");
                Indices(out, p.colours, p.vertexCount);
            }
            for (const LWTextureChannelValues* t = p.textureNodes; t; t = t->next) {
                LWPrintf(out, " MAPS[%s][%d]<", ChannelName(t->channel), t->textureLayer);
                Indices(out, t->values, p.vertexCount);
            }
            LWPrintf(out, "\n");
        }
        if (l->polygonCount) LWPrintf(out, "\n");
        // Tag tables belong to the selected kind like the polygons, so they are printed inside the
        // loop, and POLID counts within this kind.
        LWPrintf(out, "NPTAG      [%d]\n", l->ptagCount);
        for (int32_t i = 0; i < l->ptagCount; ++i) {
            const LWPTag& t = l->ptags[i];
            LWPrintf(out, "PTAG [%d] TYPE<%s> NPOL<%d>\n", i, IdText(t.type).text, t.count);
            for (int32_t e = 0; e < t.count; ++e) LWPrintf(out, "POLID <%d> TAG<%d>\n", t.polygons[e], t.tags[e]);
            LWPrintf(out, "\n");
        }
    }
    // The walk leaves some other kind selected. Going back to LWID_FACE gives later code a known
    // polygon list, though not necessarily the one selected before the dump.
    ctx->ops.LayerSelectPolygonKind(ctx, LWID_FACE);
}

// Prints the material and then its texture layers. The reference line shows the surface id plus 1
// in hexadecimal, so that 0 is left for a material without a parsed record: id 0 prints 1 and id
// 15 prints 10.
void Material(LWCtx* ctx, const LWSurface* s, const LWMaterial* m, FILE* out) {
    auto colour = [&](const char* label, const float* c) {
        LWPrintf(out, "\t%s[%g,%g,%g,%g]\n", label, double(c[0]), double(c[1]), double(c[2]), double(c[3]));
    };
    LWPrintf(out, "\n");
    LWPrintf(out, "******   MATERIAL INFO  ******\n\n");
    LWPrintf(out, "\tSURFACE NAME       [%s]\n", m->name);
    LWPrintf(out, "\tMATERIAL TYPE      [%d]\n", m->kind);
    LWPrintf(out, "\tMATERIAL FLAG      [0x%04x]\n", unsigned(m->flags));
    LWPrintf(out, "\tANIMATION TIME     [%g]\n", m->time);
    colour("SURFACE COLOR      ", m->colour);
    colour("DIFFUSE COLOR      ", m->diffuseColour);
    colour("SPECULAR COLOR     ", m->specularColour);
    // Glossiness is a single number, padded with zeros because the colour helper reads four
    // floats. A glossiness of 0.4 prints as [0.4,0,0,0].
    const float shininess[4] = {m->glossiness, 0, 0, 0};
    colour("SHININESS COLOR    ", shininess);
    colour("EMISSION COLOR     ", m->luminousColour);
    LWPrintf(out, "\tDIFFUSE INTENSITY  [%g]\n", double(m->diffuse));
    LWPrintf(out, "\tSPECULAR INTENSITY [%g]\n", double(m->specular));
    LWPrintf(out, "\tLUMINOSITY         [%g]\n", double(m->luminosity));
    LWPrintf(out, "\tREFLECTION LEVEL   [%g]\n", double(m->reflection));
    LWPrintf(out, "\tREFRACTIVE INDEX   [%g]\n", double(m->refractionIndex));
    LWPrintf(out, "\tSMOOTHING ANGLE    [%g]\n", double(m->smoothingAngle));
    LWPrintf(out, "\tTRANSPARENCY       [%g]\n", double(m->transparency));
    LWPrintf(out, "\tCOLOR HIGHLIGHTS   [%g]\n", double(m->colourHighlights));
    LWPrintf(out, "\tREFLECTION OPTION  [%d]\n", m->reflectionOptions);
    LWPrintf(out, "\tREFLECTION IMAGE   [%s]\n", m->reflectionImage);
    LWPrintf(out, "\tREFLECTION ANGLE   [%f]\n", double(m->reflectionSeamAngle));
    LWPrintf(out, "\tREFRACTION OPTION  [%d]\n", m->refractionOptions);
    LWPrintf(out, "\tREFRACTION IMAGE   [%s]\n", m->refractionImage);
    LWPrintf(out, "\tREFRACTION ANGLE   [%f]\n", double(m->refractionSeamAngle));
    LWPrintf(out, "\tVERTEX COLOR NAME  [%s]\n", m->colourMapName);
    LWPrintf(out, "\tVERTEX COLOR TYPE  [%s]\n", IdText(m->colourMapType).text);
    LWPrintf(out, "\tSURFACE COMMENT    [%s]\n", m->comment);
    LWPrintf(out, "\tUVIEW FILE NAME    [%s]\n", m->sideFilePath);
    // The surface's number stands for its parsed record: the same in every run, unlike an address.
    LWPrintf(out, "\tREFERENCE SURFACE  [%x]\n", m->parsed ? unsigned(s->id + 1) : 0u);
    // Layers of all channels share one chain, so each block names its channel. A material without
    // textures prints no block.
    for (const LWTextureLayer* t = m->textures; t; t = t->next) {
        LWPrintf(out, "\n");
        LWPrintf(out, "\tTEXTURE MAP CHANNEL TYPE [%s]\n", ChannelName(t->channel));
        LWPrintf(out, "\tTEXTURE IMAGE LAYER      [%d]\n", t->index);
        LWPrintf(out, "\tPROJECTION TYPE          [%d]\n", t->projection);
        LWPrintf(out, "\tTEXTURE AXIS             [%d]\n", t->axis);
        LWPrintf(out, "\tTEXTURE OPACITY          [%f]\n", double(t->opacity));
        LWPrintf(out, "\tTEXTURE BLEND MODE       [%d]\n", t->opacityType);
        LWPrintf(out, "\tTEXTURE NEGATIVE         [%d]\n", t->negative);
        LWPrintf(out, "\tTEXTURE SIZE             [%g,%g,%g]\n", double(t->size[0]), double(t->size[1]), double(t->size[2]));
        LWPrintf(out, "\tTEXTURE CENTER           [%g,%g,%g]\n", double(t->centre[0]), double(t->centre[1]), double(t->centre[2]));
        LWPrintf(out, "\tTEXTURE ROTATION         [%g,%g,%g]\n", double(t->rotation[0]), double(t->rotation[1]), double(t->rotation[2]));
        LWPrintf(out, "\tTEXTURE AMPLITUDE        [%g]\n", double(t->bumpAmplitude));
        LWPrintf(out, "\tIMAGE WRAP WIDTH AMOUNT  [%g]\n", double(t->widthWrapAmount));
        LWPrintf(out, "\tIMAGE WRAP HEIGHT AMOUNT [%g]\n", double(t->heightWrapAmount));
        LWPrintf(out, "\tWRAP OPTIONS             [%d,%d]\n", t->widthWrap, t->heightWrap);
        LWPrintf(out, "\tTEXTURE IMAGE NAME       [%s]\n", t->imageName);
        LWPrintf(out, "\tTEXTURE ALPHA IMAGE      [%s]\n", t->alphaImageName);
        LWPrintf(out, "\tTEXTURE REFERENCE OBJECT [%s]\n", t->referenceObject);
        LWPrintf(out, "\tTXUV VMAP NAME           [%s]\n", t->vertexMapName);
    }
    LWPrintf(out, "\n");
    (void)ctx;
}

// Prints the stored bytes in parsed form first and the material after them, if there is one.
void Surface(LWCtx* ctx, const LWSurface* s, FILE* out) {
    LWPrintf(out, "SURF [%s] SIZE <%d> INDEX <%d>\n", s->name, s->dataSize, s->id);
    // The two formats have different chunk layouts and so different parsers and record types. For
    // any other kind the bytes are skipped, but the material below is still printed.
    if (ctx->kind == 1) {
        // The empty braces zero the record, so fields the parser doesn't fill have a defined value
        // when the record is printed and released.
        LWOBSurfaceChunks parsed{};
        LWOBSurfParse(ctx, s->dataSize, s->data, &parsed);
        LWOBSurfDump(ctx, &parsed, out);
        LWOBSurfFree(ctx, &parsed);
    } else if (ctx->kind == 2) {
        LWO2SurfaceChunks parsed{};
        LWO2SurfParse(ctx, s->dataSize, s->data, &parsed);
        LWO2SurfDump(ctx, &parsed, out);
        LWO2SurfFree(ctx, &parsed);
    }
    if (s->material) Material(ctx, s, s->material, out);
    LWPrintf(out, "\n");
}

} // namespace

void LWObjectDump(LWCtx* ctx, FILE* out) {
    // Returns before the first selection, so a null stream leaves the context untouched.
    if (!out) return;
    static const char* const kKinds[] = {"UNKNOWN", "LWOB", "LWO2", "RSD"};
    LWPrintf(out, "\n++++++++++++++++++ LWO2 FILE DUMP ++++++++++++++++++++\n");
    LWPrintf(out, "NAME       [%s]\n", ctx->name);
    // The range is tested before kind is used as an index, so a value such as 4 or -1 prints
    // UNKNOWN and doesn't read outside the table.
    LWPrintf(out, "TYPE       [%s]\n", ctx->kind >= 0 && ctx->kind <= 3 ? kKinds[ctx->kind] : "UNKNOWN");
    LWPrintf(out, "NLAYR      [%d]\n", ctx->layerCount);
    fflush(out);
    int32_t position = 0;
    // Position is counted along with the walk because LayerSelect takes a place in the list and
    // not a layer pointer.
    for (LWLayer* layer = ctx->firstLayer; layer; layer = layer->next, ++position) {
        ctx->ops.LayerSelect(ctx, position);
        LayerInfo(ctx, layer, out);
        Elements(ctx, layer, out);
        Polygons(ctx, layer, out);
        // Flushing after each layer hands the finished part to the system, so it isn't lost in the
        // buffer if a later layer stops the program.
        fflush(out);
    }
    LWPrintf(out, "NSURF      [%d]\n", ctx->surfaceCount);
    for (const char* name = ctx->ops.SurfaceNextName(ctx, nullptr); name; name = ctx->ops.SurfaceNextName(ctx, name))
        if (const LWSurface* s = ctx->ops.SurfaceFind(ctx, name)) Surface(ctx, s, out);
    fflush(out);
    // NTAGS shows the id limit, so fewer TAGS lines than that may follow when some ids have no
    // tag. Tags, clips and envelopes leave out their whole section when empty, unlike layers and
    // surfaces, whose count is printed even if it is 0.
    if (ctx->nextTagId > 0) {
        LWPrintf(out, "NTAGS      [%d]\n", ctx->nextTagId);
        for (int32_t id = 0; id < ctx->nextTagId; ++id)
            if (const LWTag* t = ctx->ops.TagGet(ctx, id))
                LWPrintf(out, "TAGS  NAME[%s] FLAGS[%d] TYPE[%s]\n", t->name, t->flags, IdText(t->type).text);
        LWPrintf(out, "\n");
        fflush(out);
    }
    if (ctx->clipCount > 0) {
        LWPrintf(out, "NCLIP      [%d]\n", ctx->clipCount);
        for (const LWClipEntry* c = ctx->firstClip; c; c = c->next) {
            LWPrintf(out, "CLIP INDEX[%d] SIZE[%d] NAME <%s>\n", c->index, c->size, c->name);
            // Declared inside the loop so that each clip starts from a zeroed record and nothing
            // carries over from the one before. The record has to be printed before LWClipFree
            // releases it.
            LWClip clip{};
            LWClipParse(ctx, c->size, c->data, &clip);
            LWClipDump(ctx, &clip, out);
            LWClipFree(ctx, &clip);
        }
        LWPrintf(out, "\n");
        fflush(out);
    }
    if (ctx->envelopeCount > 0) {
        LWPrintf(out, "NENVL      [%d]\n", ctx->envelopeCount);
        for (const LWEnvelopeEntry* e = ctx->firstEnvelope; e; e = e->next) {
            LWPrintf(out, "ENVELOPE INDEX[%d] SIZE[%d]\n", e->index, e->size);
            // Follows the same parse, print and release order as the clips, with a fresh record
            // for each envelope.
            LWEnvelope envelope{};
            LWEnvelopeParse(ctx, e->size, e->data, &envelope);
            LWEnvelopeDump(ctx, &envelope, out);
            LWEnvelopeFree(ctx, &envelope);
        }
        LWPrintf(out, "\n");
        fflush(out);
    }
}
