/*
 * Exercises a context from creation to destruction, mostly through the table of function pointers
 * held in ctx->ops. Operations take the context as their first argument, so a call reads
 * ctx->ops.Name(ctx, ...), and the slot test pins which function sits at which position. The other
 * tests check the state of a new context, the error text, the sharing copy and the log stream.
 * Each test makes its own context and passes the address of its pointer to LWObjectContextDestroy,
 * which also clears that pointer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lightwave/LWMaterial.h"
#include "lightwave/LWMesh.h"
#include "lightwave/LWObjectContext.h"
#include "lightwave/LWTexCoord.h"
#include "lightwave/LWObjectRead.h"
#include "lightwave/LWObjectWrite.h"

namespace {

// Turns a function pointer of whatever signature into a void*, so that functions of different
// types fit one vector and can be compared with the raw slots. The bytes are copied because C++
// gives no portable cast between the two kinds of pointer.
template <typename F>
void* Address(F f) {
    void* p;
    // Without equal sizes the memcpy below would read past f or leave part of p unset, so a
    // mismatch stops the build.
    static_assert(sizeof(F) == sizeof(void*));
    memcpy(&p, &f, sizeof p);
    return p;
}

// The table in the slot order the format's users rely on; null where the operation comes later.
TEST(LWObjectContext, TheTableHoldsEveryOperationInItsSlot) {
    // Position is what counts here: entry i stands for slot i + 1. An operation put in the middle
    // moves the later ones up by one and fails the comparison from there on, while a wrong name in
    // the right place fails for that slot alone.
    std::vector<void*> expected = {
        // 1-16 layers
        Address(LWLayerAdd), Address(LWLayerNext), Address(LWLayerLast), Address(LWLayerCount),
        Address(LWLayerSelect), Address(LWLayerGet), Address(LWLayerGetPivot), Address(LWLayerSetPivot),
        Address(LWLayerGetParentName), Address(LWLayerSetParentByName), Address(LWLayerComputeBounds),
        Address(LWLayerGetBounds), Address(LWLayerSelectPolygonKind), Address(LWLayerStorePolygonKind),
        Address(LWLayerNextPolygonKind), Address(LWLayerFreeAll),
        // 17-21 tags
        Address(LWTagCount), Address(LWTagAdd), Address(LWTagGet), Address(LWTagFind), Address(LWTagFreeAll),
        // 22-25 points
        Address(LWPointCount), Address(LWPointAdd), Address(LWPointGet), Address(LWPointFreeAll),
        // 26-40 polygons
        Address(LWPolygonCount), Address(LWPolygonVertexTotal), Address(LWPolygonAdd), Address(LWPolygonGet),
        Address(LWPolygonGetNormal), Address(LWPolygonCountBySurface), Address(LWPolygonSetSurface),
        Address(LWPolygonSetPoints), Address(LWPolygonSetNormalIndices), Address(LWPolygonSetUVIndices),
        Address(LWPolygonSetColourIndices), Address(LWPolygonRelinkSurfaces), Address(LWPolygonSelectTextureNode),
        Address(LWPolygonFindTextureNode), Address(LWPolygonFreeAll),
        // 41-46 normals
        Address(LWNormalCount), Address(LWNormalAdd), Address(LWNormalFindOrAdd), Address(LWNormalGet),
        Address(LWNormalCompute), Address(LWNormalFreeAll),
        // 47-56 texture coordinates
        Address(LWUVCount), Address(LWUVAdd), Address(LWUVFindOrAdd), Address(LWUVGet), Address(LWUVSet),
        Address(LWUVComputeAll), Address(LWUVComputeTexture), Address(LWUVProjectPolygon), Address(LWUVReadSideFile),
        Address(LWUVFreeAll),
        // 57-63 colours
        Address(LWColourCount), Address(LWColourAddBytes), Address(LWColourAdd), Address(LWColourFindOrAdd),
        Address(LWColourGet), Address(LWColourCompute), Address(LWColourFreeAll),
        // 64-71 surfaces
        Address(LWSurfaceCount), Address(LWSurfaceAdd), Address(LWSurfaceFind), Address(LWSurfaceNextName),
        Address(LWSurfaceGet), Address(LWSurfaceSetData), Address(LWSurfaceRename), Address(LWSurfaceFreeAll),
        // 72-78 materials
        Address(LWMaterialNew), Address(LWSurfaceMaterial), Address(LWTextureCount), Address(LWMaterialFree),
        Address(LWTextureAdd), Address(LWTextureFind), Address(LWTextureSelect),
        // 79-87 clips
        Address(LWClipCount), Address(LWClipNextIndex), Address(LWClipAdd), Address(LWClipSetData),
        Address(LWClipGet), Address(LWClipPosition), Address(LWClipSetName), Address(LWClipFindByName),
        Address(LWClipFreeAll),
        // 88-92 envelopes
        Address(LWEnvelopeCount), Address(LWEnvelopeAdd), Address(LWEnvelopeSetData), Address(LWEnvelopeGet),
        Address(LWEnvelopeFreeAll),
        // 93-97 edges, slot 96 empty
        Address(LWEdgeCount), Address(LWEdgeGet), Address(LWEdgesBuild), nullptr, Address(LWEdgesFree),
        // 98-103 meshes
        Address(LWMeshCount), Address(LWMeshGet), Address(LWMeshNodeGet), Address(LWMeshesBuild),
        Address(LWMeshesFree), Address(LWMeshesSort),
        // 104-113 vertex maps
        Address(LWVMapCount), Address(LWVMapNext), Address(LWVMapAdd), Address(LWVMapSet), Address(LWVMapFind),
        Address(LWVMapGet), Address(LWVMapFree), Address(LWVMapDelete), Address(LWVMapClear), Address(LWVMapRename),
        // 114-122 discontinuous vertex maps
        Address(LWVMadCount), Address(LWVMadNext), Address(LWVMadAdd), Address(LWVMadSet), Address(LWVMadFind),
        Address(LWVMadGet), Address(LWVMadFree), Address(LWVMadDelete), Address(LWVMadClear),
        // 123-132 polygon tags
        Address(LWPTagCount), Address(LWPTagNext), Address(LWPTagAdd), Address(LWPTagSetPolygon),
        Address(LWPTagGet), Address(LWPTagNextOfPolygon), Address(LWPTagOfPolygon), Address(LWPTagFree),
        Address(LWPTagCopyPolygon), Address(LWPTagDelete),
        // 133-138 user blocks
        Address(LWPolygonUserAlloc), Address(LWPointUserAlloc), Address(LWNormalUserAlloc),
        Address(LWPolygonUserFree), Address(LWPointUserFree), Address(LWNormalUserFree),
        // 139-142 links
        Address(LWPointLinksBuild), Address(LWNormalLinksBuild), Address(LWPointLinksFree),
        Address(LWNormalLinksFree),
        // 143-144 transforms
        Address(LWPointsTranslate), Address(LWPointsScale),
        // 145-146 triangulation
        Address(LWPolygonTriangulate), Address(LWPolygonsTriangulate),
        // 147-148 sorting
        Address(LWPolygonsSortBySurface), Address(LWSurfacesSortByName),
        // 149-155 whole object: reading, writing and the dump come with their readers and writers
        Address(LWObjectRead), Address(LWObjectWrite), Address(LWObjectContextClone), Address(LWObjectDump), Address(LWErrorText), Address(LWLogPrintf),
        Address(LWVersionText),
    };
    // Has to stop the test on a mismatch, since the loop below indexes expected by slot number up
    // to LW_OPERATION_SLOTS.
    ASSERT_EQ(expected.size(), size_t(LW_OPERATION_SLOTS));
    LWObjectContext* ctx = LWObjectContextCreate(0);
    ASSERT_NE(ctx, nullptr);
    void* slots[LW_OPERATION_SLOTS];
    // Reads the struct of differently typed pointers as a flat array, which relies on ops being at
    // least LW_OPERATION_SLOTS pointers long with no padding between them.
    memcpy(slots, &ctx->ops, sizeof slots);
    for (int i = 0; i < LW_OPERATION_SLOTS; ++i) EXPECT_EQ(slots[i], expected[size_t(i)]) << "slot " << i + 1;
    // Index 95 is slot 96, between LWEdgesBuild in slot 95 and LWEdgesFree in slot 97. The gap has
    // to stay, or the slots after it would move down by one.
    EXPECT_EQ(slots[95], nullptr);
    LWObjectContextDestroy(&ctx);
}

TEST(LWObjectContext, ANewContextIsEmpty) {
    LWObjectContext* ctx = LWObjectContextCreate(0x10);
    ASSERT_NE(ctx, nullptr);
    EXPECT_NE(ctx->memcon, nullptr);
    // The creation argument is kept as the context's flags; 0x10 rather than 0 shows that it is
    // stored and not just cleared.
    EXPECT_EQ(ctx->flags, 0x10u);
    EXPECT_EQ(ctx->kind, 0);
    EXPECT_EQ(ctx->name[0], '\0');
    EXPECT_EQ(ctx->errorDetail[0], '\0');
    EXPECT_EQ(ctx->ops.LayerCount(ctx), 0);
    EXPECT_EQ(ctx->log, nullptr);
    EXPECT_STREQ(ctx->ops.VersionText(ctx), "1.0b24");
    LWObjectContextDestroy(&ctx);
    EXPECT_EQ(ctx, nullptr);
    LWObjectContextDestroy(&ctx);  // null slot: nothing
}

TEST(LWObjectContext, ErrorTextReportsAndClearsTheCode) {
    LWObjectContext* ctx = LWObjectContextCreate(0);
    const char* texts[] = {"no error",          "memory error",         "file open error",      "disk full",
                           "unknown type",      "file read error",      "file write error",     "bad file format",
                           "function param error", "object database error", "tim file open failed", "bad polygon data",
                           "bad number of point", "uv texture not found"};
    // The code is the index into the texts, 0 to 13. Asking for the text resets the error to 0, so
    // a caller that needs the number must read it before calling ErrorText.
    for (int code = 0; code < 14; ++code) {
        ctx->error = code;
        EXPECT_STREQ(ctx->ops.ErrorText(ctx), texts[code]);
        EXPECT_EQ(ctx->error, 0);
    }
    // A code past the last text gives an empty string and not null, so callers can print the
    // result without a check.
    ctx->error = 99;
    EXPECT_STREQ(ctx->ops.ErrorText(ctx), "");
    LWObjectContextDestroy(&ctx);
}

TEST(LWObjectContext, ACopySharesTheListsAndOwnsNothing) {
    LWObjectContext* ctx = LWObjectContextCreate(0);
    ctx->ops.LayerAdd(ctx, "one");
    ctx->ops.SurfaceAdd(ctx, "wood");
    ctx->ops.TagAdd(ctx, "wood", LWID_SURF);
    LWObjectContext* copy = ctx->ops.ObjectContextClone(ctx);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->flags & LW_CONTEXT_COPY, LW_CONTEXT_COPY);
    // The same pointer, not an equal list: a layer changed through the copy is changed in the
    // original too.
    EXPECT_EQ(copy->firstLayer, ctx->firstLayer);
    // The copy goes first, while the original is still in use. If destroying it freed the shared
    // lists, the reads below would touch freed memory.
    LWObjectContextDestroy(&copy);
    EXPECT_EQ(copy, nullptr);
    // The original is still whole.
    EXPECT_STREQ(ctx->ops.LayerGet(ctx, 0)->name, "one");
    EXPECT_NE(ctx->ops.SurfaceFind(ctx, "wood"), nullptr);
    LWObjectContextDestroy(&ctx);
}

TEST(LWObjectContext, LogWritesTheFormattedTextWhenAStreamIsSet) {
    LWObjectContext* ctx = LWObjectContextCreate(0);
    ctx->ops.LogPrintf(ctx, "??? nothing %d\n", 1);  // no stream: nothing
    FILE* log = tmpfile();
    ctx->log = log;
    // The text goes through printf formatting, so %s and %d take the arguments and %% leaves a
    // single percent sign.
    ctx->ops.LogPrintf(ctx, "??? unknown %s %d%%\n", "ABCD", 12);
    // The stream was just written to, and C requires a reposition before reading from it. Going
    // back to the start also shows that the earlier call without a stream left no text: the first
    // line is the one from the second call.
    rewind(log);
    char line[64] = {};
    ASSERT_NE(fgets(line, sizeof line, log), nullptr);
    EXPECT_STREQ(line, "??? unknown ABCD 12%\n");
    fclose(log);
    // The test opened the stream and closes it, so the pointer is cleared before the context is
    // destroyed and no closed stream is left in it.
    ctx->log = nullptr;
    LWObjectContextDestroy(&ctx);
}

} // namespace
