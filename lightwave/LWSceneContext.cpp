/*
 * Creates and destroys a scene context and serves everything that looks up, adds or names its
 * items. Creation allocates the context, fills its operation table and default frame range, then
 * hands it to LWSceneRead. Items sit in one linked list in order of arrival, numbered from one,
 * and an object's bones are the run of bones right behind it; walks, references and ordinals rest
 * on that order. Many functions call each other through ctx->ops, so a replaced entry takes effect
 * inside the library too. An index built on demand answers the frequent lookups, and plain list
 * walks take over when it cannot. Destruction frees copies of loaded objects before the objects
 * whose data they share.
 */
#include "lightwave/LWSceneContext.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lightwave/LWFormat.h"
#include "lightwave/LWInternal.h"
#include "lightwave/LWObjectRead.h"
#include "lightwave/LWPath.h"
#include "lightwave/LWScenePath.h"
#include "lightwave/LWText.h"

namespace {

// The memory comes from calloc and no constructor runs, so T must be a plain struct for which zero
// bytes are a valid start. Release it with free, not delete; null means that memory ran out.
template <typename T>
T* Zeroed() {
    return static_cast<T*>(calloc(1, sizeof(T)));
}

void SetColour(float c[3], float r, float g, float b) {
    c[0] = r, c[1] = g, c[2] = b;
}

// The capacity must be at least one: out is emptied before the operation, so it is a valid string
// even if nothing is written to it.
void FileNamePart(const char* path, char* out, size_t capacity) {
    LWPathRequest r{};
    r.source = path;
    r.fileName = out;
    r.fileNameCapacity = uint32_t(capacity);
    out[0] = '\0';
    LWPathOp(LW_PATH_FILE_NAME, &r);
}

// Must run before anything calls through ctx->ops. DefaultWalks compares four of these entries
// with the library's functions to decide whether the item index may be used.
void InstallOperations(LWSceneOperations& o) {
    o.FirstItem = LWSceneFirstItem;
    o.NextItem = LWSceneNextItem;
    o.ParentOf = LWSceneParentItem;
    o.TargetOf = LWSceneTargetItem;
    o.ItemByIndex = LWSceneFindItemByNumber;
    o.FindItemByName = LWSceneFindItemByName;
    o.ItemName = LWSceneItemDisplayName;
    o.MotionOf = LWSceneItemMotion;
    o.ChannelOf = LWSceneChannelOf;
    o.CountItems = LWSceneCountItems;
    o.GetItemVector = LWSceneGetItemVector;
    o.SetItemVector = LWSceneSetItemVector;
    o.ObjectOf = LWSceneItemObjectRecord;
    o.BoneOf = LWSceneBoneOf;
    o.LightOf = LWSceneLightOf;
    o.CameraOf = LWSceneCameraOf;
    o.NextPlugin = LWSceneNextPlugin;
    o.GetFog = LWSceneGetFog;
    o.GetBackdrop = LWSceneGetBackdrop;
    o.GetComposite = LWSceneGetComposite;
    o.GetProcessing = LWSceneGetProcessing;
    o.GetIllumination = LWSceneGetIllumination;
    o.LoadObjectFile = LWSceneLoadObjectFile;
    o.DumpScene = LWSceneDump;
    o.LibraryVersion = LWSceneLibraryVersion;
    o.SetParentItem = LWSceneSetParentItem;
    // The evaluation bodies need no context; the table's forms take it first.
    o.EvaluateMotion = [](LWSc*, LWSceneMotion* m, int32_t vector, double frame, double out[3]) {
        LWSceneEvaluateMotion(m, vector, frame, out);
    };
    // A null out skips the evaluation altogether.
    o.EvaluateEnvelope = [](LWSc*, LWSceneEnvelope* e, double time, double* out) {
        if (out) *out = LWSceneEvaluateEnvelope(e, time);
    };
    // The frame rate is taken from the context at the time of the call, so envelopes converted
    // earlier do not follow a later change of rate.
    o.ConvertMotion = [](LWSc* ctx, LWSceneMotion* m) { return LWSceneConvertMotion(m, ctx->FramesPerSecond); };
    o.KeyAtTime = [](LWSc*, LWSceneEnvelope* e, double time) { return LWSceneKeyAtTime(e, time); };
    o.IsLitBy = LWSceneIsLitBy;
    o.IsLightExcluded = LWSceneIsLightExcluded;
    o.ReadLine = LWSceneReadLine;
    o.AppendText = LWSceneAppendText;
    o.SplitLine = LWSceneSplitLine;
    o.LogMessage = LWSceneLogMessage;
    o.AddObject = LWSceneAddObject;
    o.AddItem = LWSceneAddItem;
    o.SetItemName = LWSceneSetItemName;
    o.SetItemShow = LWSceneSetItemShow;
    o.SetPivotPosition = LWSceneSetPivotPosition;
    o.SetPivotRotation = LWSceneSetPivotRotation;
    o.SetParentId = LWSceneSetParentId;
    o.SetGoalId = LWSceneSetGoalId;
    o.SetTargetId = LWSceneSetTargetId;
    o.NthItem = LWSceneNthItem;
    o.ItemFromId = LWSceneItemByOrdinal;
    o.OwnerObjectOf = LWSceneOwnerObjectOf;
    o.BoneOwner = LWSceneBoneOwner;
    o.SameNameIndex = LWSceneItemNameOrdinal;
    o.NewObjectRecord = LWSceneNewObjectRecord;
    o.NewCameraRecord = LWSceneNewCameraRecord;
    o.NewLightRecord = LWSceneNewLightRecord;
    o.NewBoneRecord = LWSceneNewBoneRecord;
    o.AddPlugin = LWSceneAddPlugin;
    o.NewFogRecord = LWSceneNewFogRecord;
    o.UpdateCameraFov = LWSceneUpdateCameraFov;
    o.NewBackdropRecord = LWSceneNewBackdropRecord;
    o.NewCompositeRecord = LWSceneNewCompositeRecord;
    o.NewProcessingRecord = LWSceneNewProcessingRecord;
    o.NewIlluminationRecord = LWSceneNewIlluminationRecord;
    o.ItemId = LWSceneItemId;
    o.AddExcludedLight = LWSceneAddExcludedLight;
    o.ComputeBoneRest = LWSceneComputeBoneRest;
}

// A null item is of no kind, which lets callers test item->next without a check of their own.
bool IsKind(const LWSceneItem* item, int32_t kind) { return item && item->kind == kind; }

} // namespace

// ---- the item index

// Items are only ever appended, each numbered one above the last: an index built for a count of items
// stays right until the next one is added. The lookups below use it only while the walk operations are
// the library's own, so a table whose walks were replaced sees them called as before.
struct LWSceneItemIndex {
    // The item count and list head that the index was built for. No real count is -1, so that
    // value forces a build at the next lookup.
    int32_t numItems = -1;
    LWSceneItem* head = nullptr;
    // False while count and head still match means that the list was found misnumbered; lookups
    // then go straight to the walks instead of scanning again until an item is added.
    bool usable = false;
    std::vector<LWSceneItem*> items;                        // in list order; item->index is its place + 1
    std::vector<LWSceneItem*> byKind[LW_SCENE_BONE + 1];     // objects, lights, cameras, bones
    // Runs parallel to byKind[LW_SCENE_OBJECT]: entry i is the length of the bone run behind
    // object i.
    std::vector<int32_t> boneCounts;                         // of each object, in object order
    std::vector<LWSceneItem*> owners;                        // of each item: a bone's object, else null
    // Same-name ordinals, counted once per scope; names change only through SetItemName, which drops them.
    std::unordered_map<const LWSceneItem*, int32_t> nameOrdinals;
    // A scope is known by its first item: the first bone of an object, or the first item of the
    // kind for everything else.
    std::unordered_set<const LWSceneItem*> countedScopes;
};

// Only the operations whose results the index stands in for are compared; replacing any other
// entry leaves the index in use.
static bool DefaultWalks(const LWSc* ctx) {
    return ctx->ops.FirstItem == LWSceneFirstItem && ctx->ops.NextItem == LWSceneNextItem &&
           ctx->ops.NthItem == LWSceneNthItem && ctx->ops.OwnerObjectOf == LWSceneOwnerObjectOf;
}

// The index of the list as it stands, or null when it cannot serve (replaced walks, items not numbered
// in list order, no memory). Items added since it was built are added to it.
static LWSceneItemIndex* ItemIndex(LWSc* ctx) {
    if (!DefaultWalks(ctx)) return nullptr;
    LWSceneItemIndex* index = ctx->itemIndex;
    // The quick path: count and head together tell whether the list has grown since the last
    // build.
    if (index && index->numItems == ctx->NumItems && index->head == ctx->items) return index->usable ? index : nullptr;
    try {
        // The context owns the index from the moment it exists, so LWSceneContextDestroy deletes
        // it even if filling it fails below.
        if (!index) index = ctx->itemIndex = new LWSceneItemIndex;
        LWSceneItem* from = ctx->items;
        // A usable index is extended rather than rebuilt. With five items indexed and seven in the
        // scene, the loop starts at the sixth; in other cases everything is cleared and the loop
        // starts at the head.
        if (index->usable && index->head == ctx->items && !index->items.empty() && index->numItems < ctx->NumItems) {
            from = index->items.back()->next;
        } else {
            index->items.clear();
            for (auto& list : index->byKind) list.clear();
            index->boneCounts.clear();
            index->owners.clear();
        }
        // A new item can change the ordinals of old ones: a name that stood alone had ordinal 0
        // and becomes 1 when a second item shares it. So these go even when the index is only
        // extended.
        index->nameOrdinals.clear();
        index->countedScopes.clear();
        // Stays false until the loop has run to its end, so neither the early return nor an
        // exception leaves a half-filled index in use.
        index->usable = false;
        index->head = ctx->items;
        index->numItems = ctx->NumItems;
        for (LWSceneItem* item = from; item; item = item->next) {
            // An item's number must be its place plus one, because LWSceneItemByOrdinal and
            // LWSceneBoneOwner turn numbers into places by arithmetic alone.
            if (item->index != int32_t(index->items.size()) + 1) return nullptr;  // numbered otherwise: the walks answer
            // An object's bones are the run of bones right after it.
            LWSceneItem* owner = nullptr;
            if (item->kind == LW_SCENE_BONE && !index->items.empty()) {
                LWSceneItem* before = index->items.back();
                // A bone behind an object belongs to it, and a bone behind any other item takes
                // over that item's owner. For object, bone, bone, light, bone the owners are null,
                // object, object, null, null: the light ends the run.
                owner = before->kind == LW_SCENE_OBJECT ? before : index->owners.back();
                // The last count is the right one, as a bone with an owner belongs to the latest
                // object.
                if (owner) ++index->boneCounts.back();
            }
            index->items.push_back(item);
            index->owners.push_back(owner);
            if (item->kind >= LW_SCENE_OBJECT && item->kind <= LW_SCENE_BONE) index->byKind[item->kind].push_back(item);
            if (item->kind == LW_SCENE_OBJECT) index->boneCounts.push_back(0);
        }
        index->usable = true;
        return index;
    } catch (const std::bad_alloc&) {
        // Forgets the count so that the next lookup tries again, unlike a misnumbered list, which
        // is remembered.
        if (index) index->numItems = -1;
        return nullptr;
    }
}

// Appends through the remembered tail, so adding many items does not walk the list each time. The
// tail is used only while it has no successor and the list is not empty; otherwise the append goes
// by the head. The item's own next must be null, as Zeroed leaves it.
static void AppendItem(LWSc* ctx, LWSceneItem* item) {
    if (ctx->lastItem && !ctx->lastItem->next && ctx->items) ctx->lastItem->next = item;
    else LWListAppend(ctx->items, item);
    ctx->lastItem = item;
}


// ---- creation and destruction

LWSceneContext* LWSceneContextCreate(const char* path, uint32_t flags, const LWReadSettings* settings) {
    // Null comes back here when one of the first allocations fails, with the others released
    // again. A path that is too long gives a context with its error set instead.
    LWMemCon* memcon = LWMemConCreate();
    if (!memcon) return nullptr;
    auto* ctx = Zeroed<LWSceneContext>();
    auto* copy = Zeroed<LWReadSettings>();
    if (!ctx || !copy) {
        free(ctx);
        free(copy);
        LWMemConDestroy(&memcon);
        return nullptr;
    }
    // The context holds its own copy of the struct and frees it at the end. Without settings every
    // field is zero except uvChannelA.
    if (settings)
        *copy = *settings;
    else
        copy->uvChannelA = 1;
    ctx->settings = copy;
    ctx->flags = flags;
    ctx->memcon = memcon;
    InstallOperations(ctx->ops);
    LWTextCopy(ctx->fileName, sizeof ctx->fileName, path);
    ctx->FirstFrame = 1, ctx->LastFrame = 60, ctx->FrameStep = 1;
    ctx->PreviewFirstFrame = 1, ctx->PreviewLastFrame = 60, ctx->PreviewFrameStep = 1;
    ctx->FramesPerSecond = 30.0;
    // A path cut to the room would be another file, in another folder.
    if (path && strlen(path) >= sizeof ctx->fileName) {
        // The context is returned without reading anything, so the caller can see the error and
        // still has to destroy it.
        ctx->error = LW_ERROR_FILE_OPEN;
        LWTextCopy(ctx->errorPath, sizeof ctx->errorPath, ctx->fileName);
        return ctx;
    }
    return LWSceneRead(ctx);
}

// A null slot or an empty one is accepted, and the slot is cleared at the end, so a second call
// with the same slot does nothing.
void LWSceneContextDestroy(LWSceneContext** slot) {
    if (!slot || !*slot) return;
    LWSceneContext* ctx = *slot;
    // Copies first, so that none outlives the data it shares.
    for (LWSceneItem* item = ctx->items; item; item = item->next)
        if (LWSceneObject* o = LWSceneItemObjectRecord(ctx, item); o && o->object && (o->object->flags & LW_CONTEXT_COPY))
            LWObjectContextDestroy(&o->object);
    // The index only borrows the items. It and the tail pointer go before the items do, so neither
    // is left pointing at freed memory.
    delete ctx->itemIndex;
    ctx->itemIndex = nullptr;
    ctx->lastItem = nullptr;
    while (LWSceneItem* item = ctx->items) {
        ctx->items = item->next;
        // Takes the objects still held after the first pass. It has to happen here because
        // LWSceneFreeItem frees the object record but does not touch the loaded object in it.
        if (LWSceneObject* o = LWSceneItemObjectRecord(ctx, item); o && o->object) LWObjectContextDestroy(&o->object);
        LWSceneFreeItem(ctx, item);
    }
    LWSceneFreeFog(ctx, ctx->fog);
    LWSceneFreeBackdrop(ctx, ctx->backdrop);
    LWSceneFreeComposite(ctx, ctx->composite);
    LWSceneFreeProcessing(ctx, ctx->processing);
    LWSceneFreeIlluminate(ctx, ctx->illumination);
    LWSceneFreePlugins(ctx->plugins);
    free(ctx->settings);
    // Kept aside because ctx is freed first; the memory context was made before everything else
    // and goes last.
    LWMemCon* memcon = ctx->memcon;
    free(ctx);
    LWMemConDestroy(&memcon);
    *slot = nullptr;
}

// Frees a whole chain with each plugin's data. The successor is read before its node is freed, and
// a null head is an empty chain.
void LWSceneFreePlugins(LWScenePlugin* head) {
    while (head) {
        LWScenePlugin* next = head->next;
        free(head->data);
        free(head);
        head = next;
    }
}

// LWSceneEnvelopeFree leaves channel handlers to its caller, so they are freed here first, over
// the whole chain. Envelopes with plugins must therefore be released through this function.
void LWSceneFreeEnvelopes(LWSceneEnvelope* chain) {
    for (LWSceneEnvelope* e = chain; e; e = e->next) {
        LWSceneFreePlugins(e->channelHandlers);
        e->channelHandlers = nullptr;
    }
    LWSceneEnvelopeFree(chain);
}

// Frees an item with its record, motion, channels and plugins. It neither unlinks the item from
// the scene nor destroys a loaded object; LWSceneContextDestroy does both beforehand.
void LWSceneFreeItem(LWSc* ctx, LWSceneItem* item) {
    (void)ctx;
    if (!item) return;
    // The kind alone tells the type of the untyped record, so kind and record must always be set
    // to match. A bone record has no chains to free and takes the default branch.
    switch (item->kind) {
    case LW_SCENE_OBJECT:
        if (auto* o = static_cast<LWSceneObject*>(item->record)) {
            LWSceneFreeEnvelopes(o->MorphEnvelope);
            LWSceneFreeEnvelopes(o->DissolveEnvelope);
            LWSceneFreeEnvelopes(o->PolygonSizeEnvelope);
            LWSceneFreePlugins(o->plugins);
            // The exclusions own nothing beyond themselves, hence the empty callback.
            LWListFree(o->excludedLights, [](LWSceneExclusion*) {});
        }
        break;
    case LW_SCENE_LIGHT:
        if (auto* l = static_cast<LWSceneLight*>(item->record)) {
            LWSceneFreeEnvelopes(l->LightColorEnvelope);
            LWSceneFreeEnvelopes(l->LightIntensityEnvelope);
            LWSceneFreeEnvelopes(l->LightRangeEnvelope);
            LWSceneFreeEnvelopes(l->LightConeAngleEnvelope);
            LWSceneFreeEnvelopes(l->LightEdgeAngleEnvelope);
            LWSceneFreeEnvelopes(l->ShadowMapAngleEnvelope);
        }
        break;
    case LW_SCENE_CAMERA:
        if (auto* c = static_cast<LWSceneCamera*>(item->record)) {
            LWSceneFreeEnvelopes(c->ZoomFactorEnvelope);
            LWSceneFreeEnvelopes(c->BlurLengthEnvelope);
            LWSceneFreeEnvelopes(c->FocalDistanceEnvelope);
            LWSceneFreeEnvelopes(c->LensFStopEnvelope);
        }
        break;
    default: break;
    }
    // The record's own block, whatever its type; a null record, as an object added with an unknown
    // keyword has, is fine for free.
    free(item->record);
    LWSceneMotionFree(item->motion);
    LWSceneFreeEnvelopes(item->channels);
    LWSceneFreePlugins(item->plugins);
    free(item);
}

void LWSceneFreeFog(LWSc*, LWSceneFog* fog) {
    if (!fog) return;
    LWSceneFreeEnvelopes(fog->FogMinDistEnvelope);
    LWSceneFreeEnvelopes(fog->FogMaxDistEnvelope);
    LWSceneFreeEnvelopes(fog->FogMinAmountEnvelope);
    LWSceneFreeEnvelopes(fog->FogMaxAmountEnvelope);
    LWSceneFreePlugins(fog->plugins);
    free(fog);
}

void LWSceneFreeBackdrop(LWSc*, LWSceneBackdrop* backdrop) {
    if (!backdrop) return;
    LWSceneFreePlugins(backdrop->plugins);
    free(backdrop);
}

// Any of the parts may be missing: free accepts null, and the filters are checked one by one.
// LWSceneFreeComposite relies on a null image being accepted.
void LWSceneFreeImage(LWSceneImage* image) {
    if (!image) return;
    free(image->stillName);
    free(image->sequence);
    free(image->animation);
    free(image->reference);
    for (LWSceneImageFilter* f : {image->Brightness, image->Contrast, image->Hue, image->Gamma, image->Saturation}) {
        if (!f) continue;
        LWSceneFreeEnvelopes(f->envelopes);
        free(f);
    }
    free(image->times);
    free(image);
}

void LWSceneFreeComposite(LWSc*, LWSceneComposite* composite) {
    if (!composite) return;
    LWSceneFreeImage(composite->BGImage);
    LWSceneFreeImage(composite->FGImage);
    LWSceneFreeImage(composite->FGAlphaImage);
    LWSceneFreeEnvelopes(composite->FGDissolveEnvelope);
    free(composite);
}

void LWSceneFreeProcessing(LWSc*, LWSceneProcessing* processing) {
    if (!processing) return;
    LWSceneFreeEnvelopes(processing->SaturationEnvelope);
    LWSceneFreeEnvelopes(processing->GlowIntensityEnvelope);
    LWSceneFreeEnvelopes(processing->GlowRadiusEnvelope);
    LWSceneFreePlugins(processing->pixelFilters);
    LWSceneFreePlugins(processing->imageFilters);
    free(processing);
}

void LWSceneFreeIlluminate(LWSc*, LWSceneIllumination* illumination) {
    if (!illumination) return;
    LWSceneFreeEnvelopes(illumination->AmbientColorEnvelope);
    LWSceneFreeEnvelopes(illumination->AmbientIntensityEnvelope);
    LWSceneFreeEnvelopes(illumination->GlobalLightIntensityEnvelope);
    LWSceneFreeEnvelopes(illumination->GlobalFlareIntensityEnvelope);
    LWSceneFreeEnvelopes(illumination->CausticIntensityEnvelope);
    free(illumination);
}

// ---- item walks and lookups

LWSceneItem* LWSceneFirstItem(LWSc* ctx, int32_t kind, LWSceneItem* object) {
    // An object's bones start right behind it, so one look at the next item settles the matter.
    // Without an object, a search for bones goes on below and gives the first bone of the whole
    // scene.
    if (kind == LW_SCENE_BONE && object) return IsKind(object->next, LW_SCENE_BONE) ? object->next : nullptr;
    for (LWSceneItem* item = ctx->items; item; item = item->next)
        if (item->kind == kind) return item;
    return nullptr;
}

LWSceneItem* LWSceneNextItem(LWSc*, LWSceneItem* item) {
    if (!item) return nullptr;
    // A walk over bones ends with its run and does not go on to the next object's bones, while the
    // other kinds skip whatever lies between. In object A, bone, bone, object B, bone, the walk
    // from A's first bone yields two bones.
    if (item->kind == LW_SCENE_BONE) return IsKind(item->next, LW_SCENE_BONE) ? item->next : nullptr;
    for (LWSceneItem* next = item->next; next; next = next->next)
        if (next->kind == item->kind) return next;
    return nullptr;
}

// Unpacks a reference: kind in the top 4 bits, bone in the next 12, item in the low 16, both
// counted from zero. Lower 28 bits of 0x0020001 with the bone kind name bone 2 of object 1, the
// third bone of the second object. Zero means no reference.
static LWSceneItem* FromReference(LWSc* ctx, int32_t id) {
    if (id == 0) return nullptr;
    // Unsigned, so that the shift by 28 brings in zeros even when the top bit is set.
    const uint32_t u = uint32_t(id);
    return ctx->ops.ItemFromId(ctx, int32_t(u >> 28), int32_t(u & 0xFFFF), int32_t((u >> 16) & 0xFFF));
}

LWSceneItem* LWSceneParentItem(LWSc* ctx, LWSceneItem* item) { return item ? FromReference(ctx, item->parent) : nullptr; }

LWSceneItem* LWSceneTargetItem(LWSc* ctx, LWSceneItem* item) { return item ? FromReference(ctx, item->target) : nullptr; }

// Takes the scene-wide number, which starts at one, and not an ordinal within a kind.
LWSceneItem* LWSceneFindItemByNumber(LWSc* ctx, int32_t index) {
    for (LWSceneItem* item = ctx->items; item; item = item->next)
        if (item->index == index) return item;
    return nullptr;
}

LWSceneItem* LWSceneFindItemByName(LWSc* ctx, int32_t kind, LWSceneItem* object, const char* name) {
    if (!name) return nullptr;
    // Display names are compared, so with two items called Null only "Null (1)" and "Null (2)"
    // match and plain "Null" finds neither. Each ItemName call may rewrite ctx->displayName, so
    // name must not point into that buffer.
    for (LWSceneItem* item = ctx->ops.FirstItem(ctx, kind, object); item; item = ctx->ops.NextItem(ctx, item))
        if (strcmp(ctx->ops.ItemName(ctx, item), name) == 0) return item;
    return nullptr;
}

// The result lies in a buffer of the context and lasts only until the next call; copy it to keep
// two names at once. A null item gives an empty string.
const char* LWSceneItemDisplayName(LWSc* ctx, LWSceneItem* item) {
    if (!item) {
        ctx->displayName[0] = '\0';
        return ctx->displayName;
    }
    const int32_t n = ctx->ops.SameNameIndex(ctx, item);
    if (n != 0)
        LWFormat(ctx->displayName, sizeof ctx->displayName, "%s (%d)", item->name, n);
    else
        LWTextCopy(ctx->displayName, sizeof ctx->displayName, item->name);
    return ctx->displayName;
}

LWSceneMotion* LWSceneItemMotion(LWSc*, LWSceneItem* item) { return item ? item->motion : nullptr; }

LWSceneEnvelope* LWSceneChannelOf(LWSc*, LWSceneItem* item, int32_t channel) {
    if (!item) return nullptr;
    for (LWSceneEnvelope* e = item->channels; e; e = e->next)
        if (e->channel == channel) return e;
    return nullptr;
}

// The start item is counted too. The count runs to the end of the scene, so for bones it is not
// limited to one object's run.
int32_t LWSceneCountItems(LWSc* ctx, int32_t kind, LWSceneItem* start) {
    int32_t n = 0;
    for (LWSceneItem* item = start ? start : ctx->items; item; item = item->next)
        if (item->kind == kind) ++n;
    return n;
}

// Like the three accessors below, gives null for an item of another kind, so the cast is reached
// only where kind and record type agree. The record itself may still be null.
LWSceneObject* LWSceneItemObjectRecord(LWSc*, LWSceneItem* item) {
    return IsKind(item, LW_SCENE_OBJECT) ? static_cast<LWSceneObject*>(item->record) : nullptr;
}

LWSceneBone* LWSceneBoneOf(LWSc*, LWSceneItem* item) {
    return IsKind(item, LW_SCENE_BONE) ? static_cast<LWSceneBone*>(item->record) : nullptr;
}

LWSceneLight* LWSceneLightOf(LWSc*, LWSceneItem* item) {
    return IsKind(item, LW_SCENE_LIGHT) ? static_cast<LWSceneLight*>(item->record) : nullptr;
}

LWSceneCamera* LWSceneCameraOf(LWSc*, LWSceneItem* item) {
    return IsKind(item, LW_SCENE_CAMERA) ? static_cast<LWSceneCamera*>(item->record) : nullptr;
}

// A null current starts the walk at the head, so a loop must stop at the first null result or it
// begins again.
LWScenePlugin* LWSceneNextPlugin(LWSc*, LWScenePlugin* head, LWScenePlugin* current) { return current ? current->next : head; }

LWSceneFog* LWSceneGetFog(LWSc* ctx) { return ctx->fog; }
LWSceneBackdrop* LWSceneGetBackdrop(LWSc* ctx) { return ctx->backdrop; }
LWSceneComposite* LWSceneGetComposite(LWSc* ctx) { return ctx->composite; }
LWSceneProcessing* LWSceneGetProcessing(LWSc* ctx) { return ctx->processing; }
LWSceneIllumination* LWSceneGetIllumination(LWSc* ctx) { return ctx->illumination; }

const char* LWSceneLibraryVersion(LWSc*) { return "1.0b24"; }

// n counts from one and includes the start item; zero or less finds nothing.
LWSceneItem* LWSceneNthItem(LWSc* ctx, LWSceneItem* start, int32_t n, int32_t kind) {
    int32_t count = 0;
    for (LWSceneItem* item = start ? start : ctx->items; item; item = item->next)
        if (item->kind == kind && ++count == n) return item;
    return nullptr;
}

// The inverse of LWSceneItemId. Index and bone count from zero; for a bone, index is the place of
// its object among the objects, and for other kinds bone has no effect.
LWSceneItem* LWSceneItemByOrdinal(LWSc* ctx, int32_t kind, int32_t index, int32_t bone) {
    if (index < 0 || bone < 0) return nullptr;
    if (LWSceneItemIndex* ix = ItemIndex(ctx)) {
        if (kind < LW_SCENE_OBJECT || kind > LW_SCENE_BONE) return nullptr;
        const std::vector<LWSceneItem*>& list = ix->byKind[kind == LW_SCENE_BONE ? LW_SCENE_OBJECT : kind];
        if (size_t(index) >= list.size()) return nullptr;
        if (kind != LW_SCENE_BONE) return list[size_t(index)];
        // Without this bound the arithmetic below would run past the bone run into the next item.
        if (bone >= ix->boneCounts[size_t(index)]) return nullptr;
        // The object's number is its place plus one, which is already the place of its first bone.
        // For an object numbered 3, bone 1 is items[4]: the object is at place 2 and its bones
        // start at place 3.
        return ix->items[size_t(list[size_t(index)]->index) + size_t(bone)];
    }
    // NthItem counts from one, hence the index plus one here and below.
    if (kind >= LW_SCENE_OBJECT && kind <= LW_SCENE_CAMERA) return ctx->ops.NthItem(ctx, nullptr, index + 1, kind);
    if (kind != LW_SCENE_BONE) return nullptr;
    LWSceneItem* object = ctx->ops.NthItem(ctx, nullptr, index + 1, LW_SCENE_OBJECT);
    if (!object) return nullptr;
    LWSceneItem* item = ctx->ops.FirstItem(ctx, LW_SCENE_BONE, object);
    // Running out of bones ends the loop with null, which is then the answer.
    for (int32_t i = 0; item && i < bone; ++i) item = ctx->ops.NextItem(ctx, item);
    return item;
}

LWSceneItem* LWSceneOwnerObjectOf(LWSc* ctx, int32_t index, int32_t kind) {
    // Kinds outside this range have no list in the index and go to the walk.
    if (kind >= LW_SCENE_OBJECT && kind <= LW_SCENE_BONE)
        if (LWSceneItemIndex* ix = ItemIndex(ctx)) {
            const std::vector<LWSceneItem*>& list = ix->byKind[kind];
            // Finds the first item numbered above index; the one before it is the answer. With
            // objects numbered 1, 4 and 9, index 6 gives object 4, and index 4 gives that object
            // itself. Nothing before it means null.
            const auto after = std::upper_bound(list.begin(), list.end(), index,
                                                [](int32_t at, const LWSceneItem* item) { return at < item->index; });
            return after == list.begin() ? nullptr : *(after - 1);
        }
    LWSceneItem* found = nullptr;
    // Numbers rise along the list, so the walk can stop at the first one above index.
    for (LWSceneItem* item = ctx->items; item && item->index <= index; item = item->next)
        if (item->kind == kind) found = item;
    return found;
}

// Unlike LWSceneOwnerObjectOf, this needs an unbroken run: for object, light, bone the owner here
// is null, while the other function still gives the object.
LWSceneItem* LWSceneBoneOwner(LWSc* ctx, LWSceneItem* bone) {
    if (!IsKind(bone, LW_SCENE_BONE)) return nullptr;
    if (LWSceneItemIndex* ix = ItemIndex(ctx)) {
        const size_t at = size_t(bone->index) - 1;
        // A number of zero wraps to a huge place and fails the bound. The pointer comparison turns
        // away a bone of another scene that happens to have a valid number here.
        if (at < ix->items.size() && ix->items[at] == bone) return ix->owners[at];
        return nullptr;  // not an item of this scene
    }
    LWSceneItem* object = nullptr;
    for (LWSceneItem* item = ctx->items; item; item = item->next) {
        if (item == bone) return object;
        // The same rule as in the index: a light or camera ends the run, so the bones behind it
        // have no owner.
        if (item->kind == LW_SCENE_OBJECT)
            object = item;
        else if (item->kind != LW_SCENE_BONE)
            object = nullptr;
    }
    return nullptr;
}

// Gives 0 for a name that is unique in its scope, else the item's place, from one, among those
// that share it. Bones are compared within one object, other items across their whole kind; names
// Null, Lamp, Null give 1, 0, 2.
int32_t LWSceneItemNameOrdinal(LWSc* ctx, LWSceneItem* item) {
    if (!item) return 0;
    LWSceneItem* first;
    if (item->kind == LW_SCENE_BONE) {
        LWSceneItem* object = ctx->ops.OwnerObjectOf(ctx, item->index, LW_SCENE_OBJECT);
        first = object ? ctx->ops.FirstItem(ctx, LW_SCENE_BONE, object) : nullptr;
    } else {
        first = ctx->ops.FirstItem(ctx, item->kind, nullptr);
    }
    if (LWSceneItemIndex* ix = ItemIndex(ctx)) {
        try {
            // The insertion succeeds only the first time, so the whole scope is counted at once
            // and later calls just look up. The string views point at the items' names and live no
            // longer than this block.
            if (ix->countedScopes.insert(first).second) {
                std::unordered_map<std::string_view, std::vector<LWSceneItem*>> sameName;
                for (LWSceneItem* walk = first; walk; walk = ctx->ops.NextItem(ctx, walk))
                    sameName[std::string_view(walk->name)].push_back(walk);
                for (const auto& [name, items] : sameName)
                    for (size_t i = 0; i < items.size(); ++i)
                        ix->nameOrdinals[items[i]] = items.size() >= 2 ? int32_t(i) + 1 : 0;
            }
            // An item that the walk of its scope did not reach has no entry and counts as unique.
            const auto found = ix->nameOrdinals.find(item);
            return found == ix->nameOrdinals.end() ? 0 : found->second;
        } catch (const std::bad_alloc&) {
            // The count may have stopped halfway, so the scope is unmarked to be counted anew next
            // time; this call falls through to the plain walk.
            ix->countedScopes.erase(first);
        }
    }
    int32_t total = 0, position = 0;
    for (LWSceneItem* walk = first; walk; walk = ctx->ops.NextItem(ctx, walk)) {
        if (strcmp(walk->name, item->name) != 0) continue;
        ++total;
        if (walk == item) position = total;
    }
    return total >= 2 ? position : 0;
}

// Packs the reference that FromReference takes apart. It is made of places in the list, so it
// holds as long as items are only appended. The fields tell apart 65536 items of a kind and 4096
// bones of an object.
int32_t LWSceneItemId(LWSc* ctx, LWSceneItem* target) {
    if (!target) return 0;
    int32_t objects = 0, bones = 0, ofKind = 0;
    for (LWSceneItem* item = ctx->items; item; item = item->next) {
        // Bone numbers start again at each object. This comes before the comparison and the
        // counters after it, so at the target they hold just what precedes it.
        if (item->kind == LW_SCENE_OBJECT) bones = 0;
        if (item->index == target->index) {
            if (item->kind != LW_SCENE_BONE) return int32_t(uint32_t(item->kind) << 28 | (uint32_t(ofKind) & 0xFFFF));
            if (objects == 0) return 0;  // a bone before any object has no ID
            // For the third bone of the second object, two bones and two objects have been passed,
            // and the lower 28 bits become 0x0020001.
            return int32_t(uint32_t(LW_SCENE_BONE) << 28 | (uint32_t(bones) << 16 & 0x0FFF0000u) | (uint32_t(objects - 1) & 0xFFFF));
        }
        if (item->kind == LW_SCENE_BONE) ++bones;
        if (item->kind == LW_SCENE_OBJECT) ++objects;
        if (item->kind == target->kind) ++ofKind;
    }
    return 0;
}

// ---- exclusions and parents

int32_t LWSceneSetParentItem(LWSc* ctx, LWSceneItem* item, LWSceneItem* parent) {
    // A null parent is refused and the old one stays; to clear the parent, pass 0 to
    // LWSceneSetParentId.
    if (!item || !parent) return LW_ERROR_PARAM;
    // The parent is kept as an ID and not as a pointer; LWSceneParentItem resolves it again at
    // each call.
    item->parent = ctx->ops.ItemId(ctx, parent);
    return LW_OK;
}

// The light is a full ID, kind bits included, and is compared as a whole; a plain light number
// would not match.
int32_t LWSceneIsLightExcluded(LWSc*, LWSceneItem* object, int32_t light) {
    if (!IsKind(object, LW_SCENE_OBJECT) || !object->record) return 0;
    for (LWSceneExclusion* e = static_cast<LWSceneObject*>(object->record)->excludedLights; e; e = e->next)
        if (e->light == light) return 1;
    return 0;
}

int32_t LWSceneIsLitBy(LWSc* ctx, LWSceneItem* object, LWSceneItem* light) {
    // Anything that cannot carry an exclusion, such as a non-object or a missing light, counts as
    // lit.
    if (!IsKind(object, LW_SCENE_OBJECT) || !light) return 1;
    // The exclusion lists hold the IDs of "ExcludeLight" lines, which number lights by their order.
    return ctx->ops.IsLightExcluded(ctx, object, ctx->ops.ItemId(ctx, light)) ? 0 : 1;
}

void LWSceneAddExcludedLight(LWSc*, LWSceneItem* object, int32_t light) {
    if (!IsKind(object, LW_SCENE_OBJECT) || !object->record) return;
    auto* node = Zeroed<LWSceneExclusion>();
    // When memory runs out the exclusion is dropped without a report, and the light goes on
    // counting as lighting the object.
    if (!node) return;
    node->light = light;
    LWListAppend(static_cast<LWSceneObject*>(object->record)->excludedLights, node);
}

// ---- item setters

LWSceneItem* LWSceneSetItemName(LWSc* ctx, LWSceneItem* item, const char* name) {
    if (item) LWTextCopy(item->name, sizeof item->name, name);
    // One new name can change the ordinal of every item that shared the old or the new one, so all
    // scopes are dropped and counted again on demand.
    if (item && ctx && ctx->itemIndex && !ctx->itemIndex->countedScopes.empty()) {
        ctx->itemIndex->nameOrdinals.clear();
        ctx->itemIndex->countedScopes.clear();
    }
    return item;
}

// This and the other item setters give back the item they were given, and do nothing but return
// null for a null item.
LWSceneItem* LWSceneSetItemShow(LWSc*, LWSceneItem* item, int32_t refresh, int32_t colour) {
    if (item) item->Refresh = refresh, item->Color = colour;
    return item;
}

LWSceneItem* LWSceneSetPivotPosition(LWSc*, LWSceneItem* item, double x, double y, double z) {
    if (item) item->PivotPosition[0] = x, item->PivotPosition[1] = y, item->PivotPosition[2] = z;
    return item;
}

LWSceneItem* LWSceneSetPivotRotation(LWSc*, LWSceneItem* item, double heading, double pitch, double bank) {
    if (item) item->PivotRotation[0] = heading, item->PivotRotation[1] = pitch, item->PivotRotation[2] = bank;
    return item;
}

LWSceneItem* LWSceneSetParentId(LWSc*, LWSceneItem* item, int32_t id) {
    if (item) item->parent = id;
    return item;
}

LWSceneItem* LWSceneSetGoalId(LWSc*, LWSceneItem* item, int32_t value) {
    if (item) item->goal = value;
    return item;
}

LWSceneItem* LWSceneSetTargetId(LWSc*, LWSceneItem* item, int32_t id) {
    if (item) item->target = id;
    return item;
}

// ---- records

LWSceneObject* LWSceneNewObjectRecord(LWSc*, int32_t layer, const char* fileName) {
    auto* o = Zeroed<LWSceneObject>();
    if (!o) return nullptr;
    // A missing file name marks an object without a file, as AddNullObject makes it. The later
    // test for a file in LWSceneLoadObjectFile looks at FileName itself.
    o->Type = fileName ? 0 : 1;
    LWTextCopy(o->FileName, sizeof o->FileName, fileName);
    o->Layer = layer;
    o->MorphTarget = -1;
    return o;
}

// Only fields whose default is not zero are set here and in the other record makers; calloc leaves
// the rest zero and envelope pointers null. FovAngles is not filled in: LWSceneUpdateCameraFov has
// to run once frame size and zoom are known.
LWSceneCamera* LWSceneNewCameraRecord(LWSc*) {
    auto* c = Zeroed<LWSceneCamera>();
    if (!c) return nullptr;
    c->BlurLength = 0.5;
    c->ZoomFactor = 3.2;
    c->FocalDistance = 1.0;
    c->LensFStop = 4.0;
    c->FrameSize[0] = 640, c->FrameSize[1] = 480;
    c->SegmentMemory = 2200000;
    c->AdaptiveSampling = 1;
    c->ResolutionMultiplier = 1.0;
    c->PixelAspect = 1.0;
    c->ApertureHeight = 0.15;
    c->AdaptiveThreshold = 0.1;
    return c;
}

LWSceneLight* LWSceneNewLightRecord(LWSc*) {
    auto* l = Zeroed<LWSceneLight>();
    if (!l) return nullptr;
    SetColour(l->LightColor, 1.0f, 1.0f, 1.0f);
    l->LightIntensity = 1.0;
    l->AfterCaustics = 1;
    l->LightType = 1;
    l->LightConeAngle = 30.0;
    l->LightEdgeAngle = 5.0;
    l->LightQuality = 4;
    l->LightRange = 1.0;
    l->AffectDiffuse = l->AffectSpecular = l->AffectOpenGL = 1;
    return l;
}

LWSceneBone* LWSceneNewBoneRecord(LWSc*) {
    auto* b = Zeroed<LWSceneBone>();
    if (!b) return nullptr;
    b->BoneActive = 1;
    b->BoneRestLength = 1.0;
    b->BoneStrength = b->ScaleBoneStrength = 1.0;
    b->BoneMaxRange = 1.0;
    b->BoneJointComp = b->BoneJointCompParent = 1.0;
    b->BoneMuscleFlex = b->BoneMuscleFlexParent = 1.0;
    return b;
}

LWSceneFog* LWSceneNewFogRecord(LWSc*) {
    auto* f = Zeroed<LWSceneFog>();
    if (!f) return nullptr;
    f->FogMaxDist = 1.0;
    f->FogMaxAmount = 1.0;
    return f;
}

LWSceneBackdrop* LWSceneNewBackdropRecord(LWSc*) {
    auto* b = Zeroed<LWSceneBackdrop>();
    if (!b) return nullptr;
    b->SolidBackdrop = 1;
    SetColour(b->ZenithColor, 0.0f, 0.1569f, 0.3137f);
    SetColour(b->SkyColor, 0.4706f, 0.7059f, 0.9412f);
    SetColour(b->GroundColor, 0.1961f, 0.1569f, 0.1176f);
    SetColour(b->NadirColor, 0.3922f, 0.3137f, 0.2353f);
    return b;
}

// A composite needs no default other than zero, so every image starts out absent.
LWSceneComposite* LWSceneNewCompositeRecord(LWSc*) { return Zeroed<LWSceneComposite>(); }

LWSceneProcessing* LWSceneNewProcessingRecord(LWSc*) {
    auto* p = Zeroed<LWSceneProcessing>();
    if (!p) return nullptr;
    p->DitherIntensity = 1;
    p->Saturation = 1.0;
    p->GlowIntensity = 0.5;
    p->GlowRadius = 8.0;
    return p;
}

LWSceneIllumination* LWSceneNewIlluminationRecord(LWSc*) {
    auto* i = Zeroed<LWSceneIllumination>();
    if (!i) return nullptr;
    SetColour(i->AmbientColor, 1.0f, 1.0f, 1.0f);
    i->AmbientIntensity = 0.25;
    i->GlobalLightIntensity = 1.0;
    i->GlobalFlareIntensity = 1.0;
    i->RadiosityTolerance = 0.3;
    i->RadiosityMinSpacing = 0.02;
    i->CausticIntensity = 1.0;
    i->RadiosityRays = 192;
    i->CausticAccuracy = 100;
    i->CausticSoftness = 20;
    return i;
}

void LWSceneUpdateCameraFov(LWSc*, LWSceneCamera* c) {
    if (!c) return;
    // The angles are in radians, horizontal first. The casts keep the ratio from being cut to a
    // whole number. With the default 640 by 480 and zoom 3.2 they are about 0.790 and 0.606, or
    // 45.2 and 34.7 degrees.
    c->FovAngles[0] = 2 * std::atan((double(c->FrameSize[0]) / double(c->FrameSize[1])) / c->ZoomFactor);
    c->FovAngles[1] = 2 * std::atan(1 / c->ZoomFactor);
}

// The kind decides what owner is cast to, unchecked, so the two must agree. Kinds 2, 8 and 9 take
// the LWSceneObject record and not its item, while kind 1 takes the item.
LWScenePlugin* LWSceneAddPlugin(LWSc* ctx, void* owner, int32_t kind, int32_t version, const char* name) {
    auto* p = Zeroed<LWScenePlugin>();
    if (!p) return nullptr;
    p->kind = kind;
    p->Version = version;
    LWTextCopy(p->Name, sizeof p->Name, name);
    LWScenePlugin** list = nullptr;
    switch (kind) {
    case 1: list = owner ? &static_cast<LWSceneItem*>(owner)->plugins : nullptr; break;
    case 2:
    case 8:
    case 9: list = owner ? &static_cast<LWSceneObject*>(owner)->plugins : nullptr; break;
    case 3: list = owner ? &static_cast<LWSceneEnvelope*>(owner)->channelHandlers : nullptr; break;
    case 4: list = owner ? &static_cast<LWSceneFog*>(owner)->plugins : nullptr; break;
    case 5: list = owner ? &static_cast<LWSceneBackdrop*>(owner)->plugins : nullptr; break;
    case 6: list = owner ? &static_cast<LWSceneProcessing*>(owner)->pixelFilters : nullptr; break;
    case 7: list = owner ? &static_cast<LWSceneProcessing*>(owner)->imageFilters : nullptr; break;
    // The scene's own list; owner is ignored.
    case 10: list = &ctx->plugins; break;
    default: break;  // linked nowhere: the caller owns it
    }
    // A plugin whose owner is null is returned unlinked as well. It then belongs to the caller,
    // who can release it with LWSceneFreePlugins, since its next is null.
    if (list) LWListAppend(*list, p);
    return p;
}

// ---- adding items

LWSceneItem* LWSceneAddItem(LWSc* ctx, int32_t kind) {
    auto* item = Zeroed<LWSceneItem>();
    if (!item) return nullptr;
    void* record = nullptr;
    switch (kind) {
    case LW_SCENE_LIGHT: record = ctx->ops.NewLightRecord(ctx); break;
    case LW_SCENE_CAMERA: record = ctx->ops.NewCameraRecord(ctx); break;
    case LW_SCENE_BONE: record = ctx->ops.NewBoneRecord(ctx); break;
    default: break;
    }
    // The range test relies on the light, camera and bone kinds lying next to each other. It comes
    // before the item is numbered, so a failure leaves no gap in the numbering.
    if (!record && kind >= LW_SCENE_LIGHT && kind <= LW_SCENE_BONE) {
        free(item);
        return nullptr;
    }
    item->kind = kind;
    // Nothing between this and AppendItem may use the item index: it would store the new count
    // without the new item and then take itself for complete.
    item->index = ++ctx->NumItems;
    // The length of one frame in seconds, 1/30 or about 0.033 at the default rate. It is fixed
    // here, so a rate set later does not change items already added.
    item->PathAlignLookAhead = 1 / ctx->FramesPerSecond;
    item->GoalStrength = 1.0;
    item->HJointStiffness = item->PJointStiffness = item->BJointStiffness = 1.0;
    item->record = record;
    AppendItem(ctx, item);
    return item;
}

LWSceneItem* LWSceneAddObject(LWSc* ctx, const char* keyword, int32_t layer, const char* text) {
    auto* item = Zeroed<LWSceneItem>();
    if (!item) return nullptr;
    item->kind = LW_SCENE_OBJECT;
    // The number is taken at once, so every path below must end in AppendItem or the numbering
    // would have a gap and the index would refuse the list. Loading happens in between and must
    // not use the index.
    item->index = ++ctx->NumItems;
    if (!keyword) keyword = "";
    if (!text) text = "";
    char path[LW_PATH_SIZE];
    char name[LW_PATH_SIZE];
    const bool whole = strcmp(keyword, "LoadObject") == 0;
    if (whole || strcmp(keyword, "LoadObjectLayer") == 0) {
        LWPathConvert(whole ? LW_PATH_TO_BACKSLASHES : LW_PATH_TO_NATIVE, text, path, sizeof path);
        FileNamePart(path, name, sizeof name);
        // A layer's name loses its extension, from the last dot on, before a suffix is added; a
        // LoadObject name keeps it.
        if (!whole)
            if (char* dot = strrchr(name, '.')) *dot = '\0';
        item->record = ctx->ops.NewObjectRecord(ctx, layer, path);
        // A failed load does not stop the item from being added; it shows in item->loadStatus and
        // in the context's error.
        if (item->record && (ctx->flags & LW_SCENE_LOAD_OBJECTS)) ctx->ops.LoadObjectFile(ctx, item);
        if (!whole) {
            LWSceneObject* o = static_cast<LWSceneObject*>(item->record);
            LWObjectContext* loaded = o ? o->object : nullptr;
            // The suffix is left out only for layer 1 of a loaded file that has a single layer.
            // For ship.lwo that gives "ship", while layer 2 gives "ship:Layer2", and layer 1 of a
            // file that was not loaded gives "ship:Layer1".
            if (layer > 1 || !loaded || loaded->ops.LayerCount(loaded) > 1) {
                char suffix[32];
                LWFormat(suffix, sizeof suffix, ":Layer%d", layer);
                const size_t used = strlen(name);
                // The copy starts at the terminator and gets only the room that is left, so a long
                // name cuts the suffix short instead of overrunning the buffer.
                LWTextCopy(name + used, sizeof name - used, suffix);
            }
        }
        // Written without LWSceneSetItemName because the item is not in the list yet, and no
        // cached ordinal can depend on it.
        LWTextCopy(item->name, sizeof item->name, name);
    } else if (strcmp(keyword, "AddNullObject") == 0) {
        LWTextCopy(item->name, sizeof item->name, text);
        item->record = ctx->ops.NewObjectRecord(ctx, layer, nullptr);
    }
    // Also reached with an unknown keyword, when the item has neither name nor record; callers
    // must expect a null record on an object.
    AppendItem(ctx, item);
    return item;
}

LWObjectContext* LWSceneFindLoadedObject(LWSc* ctx, const char* path) {
    // Paths are compared letter by letter as stored, so two spellings of one file count as
    // different files and are loaded separately.
    if (!path) return nullptr;
    for (LWSceneItem* item = ctx->items; item; item = item->next)
        if (LWSceneObject* o = LWSceneItemObjectRecord(ctx, item); o && o->object && strcmp(o->FileName, path) == 0) return o->object;
    return nullptr;
}

int32_t LWSceneLoadObjectFile(LWSc* ctx, LWSceneItem* item) {
    LWSceneObject* o = ctx->ops.ObjectOf(ctx, item);
    // An object without a file has nothing to load, and that is no error.
    if (!o || !o->FileName[0]) return LW_OK;
    LWObjectContext* loaded = nullptr;
    if (LWObjectContext* shared = LWSceneFindLoadedObject(ctx, o->FileName)) {
        // A file that another item has loaded is not read again. Each item gets a context of its
        // own, so that each can have a different layer selected.
        loaded = shared->ops.ObjectContextClone(shared);
    } else {
        // Only files inside the scene's root are read.
        char root[LW_PATH_SIZE], opened[LW_PATH_SIZE];
        LWSceneRoot(ctx->fileName, ctx->settings ? ctx->settings->searchFolder : nullptr, root, sizeof root);
        if (FILE* stream = LWSceneOpenObjectFile(root, o->FileName, opened, sizeof opened)) {
            loaded = LWObjectOpenStream(stream, opened, ctx->settings);
            fclose(stream);
        }
    }
    if (loaded) {
        for (LWLayer* layer = loaded->ops.LayerNext(loaded, nullptr); layer; layer = loaded->ops.LayerNext(loaded, layer)) {
            // Layer numbers in the file start at zero and o->Layer at one, so Layer 2 matches
            // number 1. The sum is made in 64 bits so that the largest number cannot overflow.
            if (int64_t(layer->number) + 1 == o->Layer) {
                loaded->ops.LayerSelect(loaded, layer->index);
                // Stored only once the layer is selected, so a non-null object always had its
                // wanted layer found.
                o->object = loaded;
                return LW_OK;
            }
        }
        // The file was read but lacks the layer. It is released, and the outcome is the same error
        // as for a file that could not be opened.
        LWObjectContextDestroy(&loaded);
    }
    // The item keeps its own status, while the context's error and path are overwritten at each
    // failure and so tell of the latest one only.
    item->loadStatus = LW_ERROR_FILE_OPEN;
    ctx->error = LW_ERROR_FILE_OPEN;
    LWTextCopy(ctx->errorPath, sizeof ctx->errorPath, o->FileName);
    return LW_ERROR_FILE_OPEN;
}

// ---- the log

void LWSceneLogMessage(LWSc* ctx, const char* format, ...) {
    // The arguments are passed on as a va_list, so their types must match the format just as with
    // printf.
    va_list args;
    va_start(args, format);
    LWVLog(ctx->log, format, args);
    va_end(args);
}
