// The scene dump: the whole model as indented text, one block per record, numbers printed the same in
// every process locale.
#include <cstdarg>
#include <cstring>

#include "lightwave/LWFormat.h"
#include "lightwave/LWSceneContext.h"

namespace {

// Bounds-checked table lookup behind the name functions below. A value from 0 to count - 1 selects
// its entry, and anything else, negative values included, gives other. With the five item kinds, 4
// gives "BONE", while 5 and -1 both give "UNKNOWN". The count is passed by hand, so it has to
// change together with the table.
const char* Named(const char* const* names, int32_t count, int32_t value, const char* other) {
    return value >= 0 && value < count ? names[value] : other;
}

// The array index is the kind number itself, so the order of the names is fixed by the numbering
// and a new kind can only be added at its own position.
const char* KindName(int32_t kind) {
    static const char* const names[] = {"UNKNOWN", "OBJECT", "LIGHT", "CAMERA", "BONE"};
    return Named(names, 5, kind, "UNKNOWN");
}

// Turns a key's shape number into text for DumpEnvelope: 0 is "TCB", 3 is "Linear", and 6 or more
// is "Unknown". The wording of the fallback differs from KindName, which prints it in capitals.
const char* ShapeName(int32_t shape) {
    static const char* const names[] = {"TCB", "Hermite", "Bezier", "Linear", "Stepped", "2D Bezier"};
    return Named(names, 6, shape, "Unknown");
}

// Entry 0 is itself "Unknown", so a stored kind of 0 and a kind outside 0 to 10 look the same in
// the dump.
const char* PluginKindName(int32_t kind) {
    static const char* const names[] = {"Unknown", "ItemMotionHandler", "DisplacementHandler", "ChannelHandler",
                                        "VolumetricHandler", "EnvironmentHandler", "PixelFilterHandler", "ImageFilterHandler",
                                        "CustomObjHandler", "ObjReplacementHandler", "MasterHandler"};
    return Named(names, 11, kind, "Unknown");
}

// Opens a block at level: an empty line (unless told not to), the header, "{".
void Begin(FILE* f, int level, bool blank, const char* header) {
    // Level 0 keeps the separating line free of tabs, whatever the depth of the block that
    // follows.
    if (blank) LWScene::DumpLine(f, 0, "\n");
    // The header passes through "%s" because some headers contain text supplied by a caller; a
    // percent sign in it is then printed and not read as a conversion. The header must bring its
    // own newline, or the brace lands on the same line.
    LWScene::DumpLine(f, level, "%s", header);
    LWScene::DumpLine(f, level, "{\n");
}

// Takes the same level that was given to Begin. The dump functions do all their early returns
// before Begin, so each opened block reaches its End and the braces balance.
void End(FILE* f, int level) { LWScene::DumpLine(f, level, "}\n"); }

// Finds the head of an envelope's key list from whichever pointer is set. It starts at keys, or at
// lastKey when keys is null, and follows previous back until there is none. An envelope with
// neither pointer gives null, and the key loop in DumpEnvelope then prints nothing.
const LWSceneKey* FirstKey(const LWSceneEnvelope* e) {
    const LWSceneKey* k = e->keys ? e->keys : e->lastKey;
    while (k && k->previous) k = k->previous;
    return k;
}

// "name" as an envelope block when present, else the value line.
void EnvelopeOr(LWSc* ctx, FILE* f, int level, const LWSceneEnvelope* e, const char* name, const char* format, double value) {
    // The two forms exclude each other: once an envelope exists, the constant value is not printed
    // at all. The format must hold exactly one conversion for a double.
    if (e)
        LWScene::DumpEnvelope(ctx, e, name, f, level);
    else
        LWScene::DumpLine(f, level, format, value);
}

// Three envelopes "name.R", ".G", ".B" chained through next, else the colour line.
void ColourEnvelopesOr(LWSc* ctx, FILE* f, int level, const LWSceneEnvelope* e, const char* name, const char* format, const float c[3]) {
    // Only the first envelope decides the form. When it is null the format needs three
    // conversions, one for each colour component.
    if (!e) {
        LWScene::DumpLine(f, level, format, double(c[0]), double(c[1]), double(c[2]));
        return;
    }
    static const char* const parts[] = {".R", ".G", ".B"};
    // Both the part and the envelope advance on each pass, so the suffix follows the position in
    // the chain and not the envelope's own channel number. A chain of two prints ".R" and ".G" and
    // stops; a fourth envelope would be left out.
    for (int i = 0; i < 3 && e; ++i, e = e->next) {
        char block[96];
        // Builds the block title in a local buffer, for example "LightColorEnvelope" and ".G"
        // become "LightColorEnvelope.G". DumpEnvelope adds the newline itself, so none belongs
        // here.
        LWFormat(block, sizeof block, "%s%s", name, parts[i]);
        LWScene::DumpEnvelope(ctx, e, block, f, level);
    }
}

// Prints a chain of plugins in list order, each as its own block at the given level. A null head
// prints nothing, so callers pass their list without testing it.
void Plugins(LWSc* ctx, FILE* f, int level, LWScenePlugin* head) {
    for (LWScenePlugin* p = head; p; p = p->next) LWScene::DumpPlugin(ctx, p, f, level);
}

} // namespace

// The single exit for all text of the dump: tabs for the level, then the formatted text. It adds
// no newline, so each format ends with its own. A null file or format is ignored.
void LWScene::DumpLine(FILE* file, int level, const char* format, ...) {
    if (!file || !format) return;
    for (int i = 0; i < level; ++i) fputc('\t', file);
    va_list args;
    va_start(args, format);
    // Output goes through LWVPrintf and not vfprintf, which would take its decimal point from the
    // process locale. Lines written past this function would lose that guarantee.
    LWVPrintf(file, format, args);
    va_end(args);
    // Flushing after each line means that if the process stops halfway through a scene, the file
    // still shows the last record reached. The price is one flush per line, which is noticeable on
    // large scenes.
    fflush(file);
}

// Prints one plugin and not its successors; Plugins walks the chain. The context parameter is
// unnamed because nothing here needs it, but it keeps the signature in line with the other dump
// functions.
void LWScene::DumpPlugin(LWSc*, const LWScenePlugin* p, FILE* f, int level) {
    if (!p || !f) return;
    Begin(f, level, true, "Plugin\n");
    const int n = level + 1;
    LWScene::DumpLine(f, n, "Type          %s\n", PluginKindName(p->kind));
    LWScene::DumpLine(f, n, "Version       %d\n", p->Version);
    LWScene::DumpLine(f, n, "Name          \"%s\"\n", p->Name);
    LWScene::DumpLine(f, n, "Size          %d\n", p->Size);
    // The Params block appears only when there is data and a positive size, so a plugin without
    // parameters shows just its four header lines.
    if (p->data && p->Size > 0) {
        Begin(f, n, false, "Params\n");
        // The data is read as strings laid end to end, each closed by a zero byte. For the six
        // bytes "ab", 0, "cd", 0 the offset goes 0, 3, 6 and two lines are printed. Two zero bytes
        // in a row give an empty pair of quotes.
        for (int32_t at = 0; at < p->Size;) {
            // The search is limited to the bytes that remain, so a last string without a closing
            // zero stops at the end of the data. With Size 5 and "ab", 0, "cd", the second pass
            // starts at 3, may read 2 bytes and finds a length of 2.
            const size_t length = strnlen(p->data + at, size_t(p->Size - at));
            // The precision in "%.*s" prints exactly the length found, which matters for a last
            // string that has no closing zero. The precision argument must be an int, hence the
            // cast.
            LWScene::DumpLine(f, n + 1, "\"%.*s\"\n", int(length), p->data + at);
            // The extra 1 steps over the closing zero. It also guarantees progress when the string
            // is empty, where adding the length alone would loop forever.
            at += int32_t(length) + 1;
        }
        End(f, n);
    }
    End(f, level);
}

// Prints one envelope: its header values, its keys, then the plugins attached to the channel. It
// does not follow the envelope's next pointer; callers that hold a chain, such as
// ColourEnvelopesOr, walk it themselves. A null envelope prints nothing, so lookups can be passed
// in directly.
void LWScene::DumpEnvelope(LWSc* ctx, const LWSceneEnvelope* e, const char* name, FILE* f, int level) {
    if (!e || !f) return;
    char header[96];
    LWFormat(header, sizeof header, "%s\n", name);
    Begin(f, level, true, header);
    const int n = level + 1;
    LWScene::DumpLine(f, n, "No            %d\n", e->channel);
    LWScene::DumpLine(f, n, "NumKey        %d\n", e->NumKey);
    LWScene::DumpLine(f, n, "Behaviors     %d %d\n", e->preBehaviour, e->postBehaviour);
    // Two limits end the key loop, the end of the list and the stored count. With NumKey 2 and
    // three linked keys, two blocks are printed; with NumKey 5 and three keys, three are. The
    // count also ends the loop if the links form a ring.
    int32_t left = e->NumKey;
    for (const LWSceneKey* k = FirstKey(e); k && left-- > 0; k = k->next) {
        Begin(f, n, true, "Key\n");
        LWScene::DumpLine(f, n + 1, "Value       %f\n", k->value);
        LWScene::DumpLine(f, n + 1, "Time        %f\n", k->time);
        LWScene::DumpLine(f, n + 1, "Shape       %s\n", ShapeName(k->shape));
        // All parameters are printed for every key whatever its shape, so the layout of a key
        // block never varies.
        LWScene::DumpLine(f, n + 1, "Tension     %f\n", k->Tension);
        LWScene::DumpLine(f, n + 1, "Continuity  %f\n", k->Continuity);
        LWScene::DumpLine(f, n + 1, "Bias        %f\n", k->Bias);
        LWScene::DumpLine(f, n + 1, "Param0      %f\n", k->Param0);
        LWScene::DumpLine(f, n + 1, "Param1      %f\n", k->Param1);
        LWScene::DumpLine(f, n + 1, "Param2      %f\n", k->Param2);
        End(f, n);
    }
    // Printed before the closing brace and one level deeper, so the handlers read as part of this
    // envelope.
    Plugins(ctx, f, n, e->channelHandlers);
    End(f, level);
}

// The counterpart of DumpEnvelope for items that carry whole keyframes, where one key holds
// position, rotation and scale together. LWSceneGetItemVector reads this record for version 1
// scenes, and the per-channel envelopes otherwise.
void LWScene::DumpMotion(LWSc*, const LWSceneMotion* m, FILE* f, int level) {
    if (!m || !f) return;
    Begin(f, level, true, "Motion\n");
    const int n = level + 1;
    LWScene::DumpLine(f, n, "NumKey        %d\n", m->NumKey);
    LWScene::DumpLine(f, n, "Behaviors     %d\n", m->Behaviors);
    int32_t left = m->NumKey;
    // Starts at keys as it stands, without the walk back through previous that FirstKey does for
    // envelopes. The count limits the loop in the same way, and a count of zero or less prints no
    // keyframes.
    for (const LWSceneMotionKey* k = m->keys; k && left-- > 0; k = k->next) {
        Begin(f, n, true, "KeyFrame\n");
        LWScene::DumpLine(f, n + 1, "Step        %d\n", k->Step);
        LWScene::DumpLine(f, n + 1, "Postion     %f %f %f\n", k->position[0], k->position[1], k->position[2]);
        LWScene::DumpLine(f, n + 1, "Rotation    %f %f %f\n", k->rotation[0], k->rotation[1], k->rotation[2]);
        LWScene::DumpLine(f, n + 1, "Scale       %f %f %f\n", k->scale[0], k->scale[1], k->scale[2]);
        LWScene::DumpLine(f, n + 1, "Tension     %f\n", k->Tension);
        LWScene::DumpLine(f, n + 1, "Bias        %f\n", k->Bias);
        LWScene::DumpLine(f, n + 1, "Continuity  %f\n", k->Continuity);
        LWScene::DumpLine(f, n + 1, "Linear      %d\n", k->Linear);
        End(f, n);
    }
    End(f, level);
}

// Prints the object settings stored in the scene, then the excluded lights and plugins, and last a
// summary of the geometry if a model is attached.
void LWScene::DumpObject(LWSc* ctx, const LWSceneObject* o, FILE* f, int level) {
    if (!o || !f) return;
    Begin(f, level, true, "Object \n");
    const int n = level + 1;
    // Only type 0 is reported as an object file; any other number prints as "NullObject".
    LWScene::DumpLine(f, n, "Type                 %s\n", o->Type == 0 ? "ObjectFile" : "NullObject");
    LWScene::DumpLine(f, n, "FileName             \"%s\"\n", o->FileName);
    LWScene::DumpLine(f, n, "Layer                %d\n", o->Layer);
    LWScene::DumpLine(f, n, "ShadowOptions        %d\n", o->ShadowOptions);
    LWScene::DumpLine(f, n, "MorphTarget          %d\n", o->MorphTarget);
    LWScene::DumpLine(f, n, "MorphSurface         %d\n", o->MorphSurfaces);
    LWScene::DumpLine(f, n, "MTSEMorphing         %d\n", o->MTSEMorphing);
    LWScene::DumpLine(f, n, "DistanceDissolve     %d\n", o->DistanceDissolve);
    LWScene::DumpLine(f, n, "MaxDissolveDistance  %f\n", o->MaxDissolveDistance);
    // The envelope gets a block named after itself, while the constant is printed under a
    // different label, here "MorphAmount". Anything that searches the dump for this setting has to
    // look for both.
    EnvelopeOr(ctx, f, n, o->MorphEnvelope, "MorphEnvelope", "MorphAmount          %f\n", o->MorphAmount);
    EnvelopeOr(ctx, f, n, o->DissolveEnvelope, "DissolveEnvelope", "ObjectDissolve       %f\n", o->ObjectDissolve);
    EnvelopeOr(ctx, f, n, o->PolygonSizeEnvelope, "PolygonSizeEnvelope", "PolygonSize          %f\n", o->PolygonSize);
    // One line for each entry of the list, and none when the list is empty. The light is shown as
    // eight hex digits, the same form DumpItem uses for a parent, so the two can be compared by
    // eye.
    for (const LWSceneExclusion* x = o->excludedLights; x; x = x->next) LWScene::DumpLine(f, n, "ExcludeLight         %08x\n", uint32_t(x->light));
    Plugins(ctx, f, n, o->plugins);
    // The geometry has its own context with its own table of operations. The calls below must
    // therefore go through that table and receive this object, not the scene's ctx.
    if (LWObjectContext* obj = o->object) {
        const LWOperations& ops = obj->ops;
        Begin(f, n, false, "Obj2 \n");
        const LWLayer* layer = obj->currentLayer;
        // An object may have no current layer; the line is still printed, with -1 for both numbers
        // and an empty name, so the block keeps its shape.
        LWScene::DumpLine(f, n + 1, "Layer idx %d  layer_no %d  name [%s]\n", layer ? layer->index : -1, layer ? layer->number : -1, layer ? layer->name : "");
        LWScene::DumpLine(f, n + 1, "NumberOfPolygons  %d\n", ops.PolygonCount(obj));
        LWScene::DumpLine(f, n + 1, "NumberOfPoints    %d\n", ops.PointCount(obj));
        LWScene::DumpLine(f, n + 1, "NumberOfNormals   %d\n", ops.NormalCount(obj));
        LWScene::DumpLine(f, n + 1, "NumberOfUVCoords  %d\n", ops.UVCount(obj));
        LWScene::DumpLine(f, n + 1, "NumberOfColors    %d\n", ops.ColourCount(obj));
        LWScene::DumpLine(f, n + 1, "NumberOfSurfaces  %d\n", ops.SurfaceCount(obj));
        // Weight and morph maps are counted by the same operation, told apart only by the
        // four-letter tag passed to it.
        LWScene::DumpLine(f, n + 1, "NumberOfWeights   %d\n", ops.VMapCount(obj, LWId('W', 'G', 'H', 'T')));
        LWScene::DumpLine(f, n + 1, "NumberOfMorphs    %d\n", ops.VMapCount(obj, LWId('M', 'O', 'R', 'F')));
        End(f, n);
    }
    End(f, level);
}

// Prints the bone's settings and, if it names a weight map that can be found, the map's points and
// weights.
void LWScene::DumpBone(LWSc* ctx, const LWSceneBone* b, FILE* f, int level) {
    if (!b || !f) return;
    Begin(f, level, true, "Bone \n");
    const int n = level + 1;
    LWScene::DumpLine(f, n, "BoneObject            %d\n", b->BoneObject);
    LWScene::DumpLine(f, n, "BoneFalloffType       %d\n", b->BoneFalloffType);
    LWScene::DumpLine(f, n, "BoneActive            %d\n", b->BoneActive);
    LWScene::DumpLine(f, n, "BoneRestPosition      %f %f %f\n", b->BoneRestPosition[0], b->BoneRestPosition[1], b->BoneRestPosition[2]);
    LWScene::DumpLine(f, n, "BoneRestDirection     %f %f %f\n", b->BoneRestDirection[0], b->BoneRestDirection[1], b->BoneRestDirection[2]);
    LWScene::DumpLine(f, n, "BoneRestLength        %f\n", b->BoneRestLength);
    LWScene::DumpLine(f, n, "boneWeightMapName     \"%s\"\n", b->BoneWeightMapName);
    LWScene::DumpLine(f, n, "BoneWeightMapOnly     %d\n", b->BoneWeightMapOnly);
    LWScene::DumpLine(f, n, "BoneNormalization     %d\n", b->BoneNormalization);
    LWScene::DumpLine(f, n, "BoneStrength          %f\n", b->BoneStrength);
    LWScene::DumpLine(f, n, "ScaleBoneStrength     %f\n", b->ScaleBoneStrength);
    LWScene::DumpLine(f, n, "BoneLimitedRange      %d\n", b->BoneLimitedRange);
    LWScene::DumpLine(f, n, "BoneMinRange          %f\n", b->BoneMinRange);
    LWScene::DumpLine(f, n, "BoneMaxRange          %f\n", b->BoneMaxRange);
    LWScene::DumpLine(f, n, "BoneJointComp         %f\n", b->BoneJointComp);
    LWScene::DumpLine(f, n, "BoneJointCompParent   %f\n", b->BoneJointCompParent);
    LWScene::DumpLine(f, n, "BoneMuscleFlex        %f\n", b->BoneMuscleFlex);
    LWScene::DumpLine(f, n, "BoneMuscleFlexParent  %f\n", b->BoneMuscleFlexParent);
    // Start and end are derived values, written by LWScene::BoneRestPoints from the rest settings
    // of the bone and its parent bones. The dump prints what is stored and does not recompute it,
    // so LWSceneComputeBoneRest has to run after a change for these two lines to agree with the
    // ones above.
    LWScene::DumpLine(f, n, "BoneRestStart         %f %f %f\n", b->BoneRestStart[0], b->BoneRestStart[1], b->BoneRestStart[2]);
    LWScene::DumpLine(f, n, "BoneRestEnd           %f %f %f\n", b->BoneRestEnd[0], b->BoneRestEnd[1], b->BoneRestEnd[2]);
    // The map is reached in steps: BoneObject is an item index, the item leads to its object
    // record, the record to the geometry, and the geometry is searched by tag and name. An empty
    // name skips the whole lookup, and a null record or geometry ends it with no Weight block.
    LWSceneObject* o = b->BoneWeightMapName[0] ? ctx->ops.ObjectOf(ctx, ctx->ops.ItemByIndex(ctx, b->BoneObject)) : nullptr;
    LWObjectContext* obj = o ? o->object : nullptr;
    if (LWVMap* map = obj ? obj->ops.VMapFind(obj, LWId('W', 'G', 'H', 'T'), b->BoneWeightMapName) : nullptr) {
        Begin(f, n, false, "Weight \n");
        // Each line pairs a point number with the first component of its entry. Values lie in
        // groups of dimension, so with dimension 2 the entry i = 3 reads values[6]. The product is
        // formed in size_t so that it cannot overflow 32 bits, and a dimension of zero or less
        // prints 0.0 without touching values.
        for (int32_t i = 0; i < map->count; ++i)
            LWScene::DumpLine(f, n + 1, "%d    %f\n", map->points[i], map->dimension > 0 ? double(map->values[size_t(i) * size_t(map->dimension)]) : 0.0);
        End(f, n);
    }
    End(f, level);
}

// Prints a light's settings in a fixed order, with envelope blocks appearing in the middle of the
// plain lines, at the place where the constant would have stood.
void LWScene::DumpLight(LWSc* ctx, const LWSceneLight* l, FILE* f, int level) {
    if (!l || !f) return;
    Begin(f, level, true, "Light \n");
    const int n = level + 1;
    // The colour is the one setting here with three envelopes behind a single pointer; the other
    // envelope settings use one each.
    ColourEnvelopesOr(ctx, f, n, l->LightColorEnvelope, "LightColorEnvelope", "LightColor        %f %f %f\n", l->LightColor);
    EnvelopeOr(ctx, f, n, l->LightIntensityEnvelope, "LightIntensityEnvelope", "LightIntensity    %f\n", l->LightIntensity);
    LWScene::DumpLine(f, n, "AfterCaustics     %d\n", l->AfterCaustics);
    LWScene::DumpLine(f, n, "LightType         %d\n", l->LightType);
    EnvelopeOr(ctx, f, n, l->LightConeAngleEnvelope, "LightConeAngleEnvelope", "LightConeAngle    %f\n", l->LightConeAngle);
    EnvelopeOr(ctx, f, n, l->LightEdgeAngleEnvelope, "LightEdgeAngleEnvelope", "LightEdgeAngle    %f\n", l->LightEdgeAngle);
    LWScene::DumpLine(f, n, "LightQuality      %d\n", l->LightQuality);
    LWScene::DumpLine(f, n, "LightFalloffType  %d\n", l->LightFalloffType);
    EnvelopeOr(ctx, f, n, l->LightRangeEnvelope, "LightRangeEnvelope", "LightRange        %f\n", l->LightRange);
    LWScene::DumpLine(f, n, "ShadowType        %d\n", l->ShadowType);
    EnvelopeOr(ctx, f, n, l->ShadowMapAngleEnvelope, "ShadowMapAngleEnvelope", "ShadowMapAngle    %f\n", l->ShadowMapAngle);
    LWScene::DumpLine(f, n, "AffectDiffuse     %d\n", l->AffectDiffuse);
    LWScene::DumpLine(f, n, "AffectSpecular    %d\n", l->AffectSpecular);
    LWScene::DumpLine(f, n, "AffectCaustics    %d\n", l->AffectCaustics);
    LWScene::DumpLine(f, n, "AffectOpenGL      %d\n", l->AffectOpenGL);
    End(f, level);
}

// Prints the camera settings. Four of them, blur length, zoom factor, focal distance and f-stop,
// can be animated and turn into envelope blocks; the rest are always single lines.
void LWScene::DumpCamera(LWSc* ctx, const LWSceneCamera* c, FILE* f, int level) {
    if (!c || !f) return;
    Begin(f, level, true, "Camera \n");
    const int n = level + 1;
    LWScene::DumpLine(f, n, "MotionBlur            %d\n", c->MotionBlur);
    LWScene::DumpLine(f, n, "DepthOfField          %d\n", c->DepthOfField);
    EnvelopeOr(ctx, f, n, c->BlurLengthEnvelope, "BlurLengthEnvelope", "BlurLength            %f\n", c->BlurLength);
    EnvelopeOr(ctx, f, n, c->ZoomFactorEnvelope, "ZoomFactorEnvelope", "ZoomFactor            %f\n", c->ZoomFactor);
    LWScene::DumpLine(f, n, "FovAngles             %f %f\n", c->FovAngles[0], c->FovAngles[1]);
    EnvelopeOr(ctx, f, n, c->FocalDistanceEnvelope, "FocalDistanceEnvelope", "FocalDistance         %f\n", c->FocalDistance);
    EnvelopeOr(ctx, f, n, c->LensFStopEnvelope, "LensFStopEnvelope", "LensFStop             %f\n", c->LensFStop);
    LWScene::DumpLine(f, n, "FrameSize             %d %d\n", c->FrameSize[0], c->FrameSize[1]);
    LWScene::DumpLine(f, n, "MaskPosition          %d %d %d %d\n", c->MaskPosition[0], c->MaskPosition[1], c->MaskPosition[2], c->MaskPosition[3]);
    LWScene::DumpLine(f, n, "SegmentMemory         %d\n", c->SegmentMemory);
    LWScene::DumpLine(f, n, "Antialiasing          %d\n", c->Antialiasing);
    LWScene::DumpLine(f, n, "AdaptiveSampling      %d\n", c->AdaptiveSampling);
    LWScene::DumpLine(f, n, "ResolutionMultiplier  %f\n", c->ResolutionMultiplier);
    LWScene::DumpLine(f, n, "PixelAspect           %f\n", c->PixelAspect);
    LWScene::DumpLine(f, n, "ApertureHeight        %f\n", c->ApertureHeight);
    LWScene::DumpLine(f, n, "AdaptiveThreshold     %f\n", c->AdaptiveThreshold);
    End(f, level);
}

// Prints any kind of scene item: first the values common to all kinds, then the records found for
// it. The level is that of the item's own block, and everything inside is passed one more.
void LWScene::DumpItem(LWSc* ctx, LWSceneItem* item, FILE* f, int level) {
    if (!item || !f) return;
    char header[64];
    // The title comes from a fixed set of kind names, the longest giving "Item <UNKNOWN>" and a
    // newline, 15 characters, so 64 bytes are ample.
    LWFormat(header, sizeof header, "Item <%s>\n", KindName(item->kind));
    Begin(f, level, true, header);
    const int n = level + 1;
    LWScene::DumpLine(f, n, "Index                %d\n", item->index);
    LWScene::DumpLine(f, n, "Name                 \"%s\"\n", ctx->ops.ItemName(ctx, item));
    // The raw number is kept beside the name in the title because the title loses information: a
    // kind of 9 reads "UNKNOWN" there but 9 here.
    LWScene::DumpLine(f, n, "Type                 %d\n", item->kind);
    LWScene::DumpLine(f, n, "Refresh              %d\n", item->Refresh);
    LWScene::DumpLine(f, n, "Color                %d\n", item->Color);
    LWScene::DumpLine(f, n, "Channels             %d\n", item->Channels);
    // The stored parent reference is printed in both cases. The resolved item's index is added
    // only when ParentOf finds one, so a reference that leads nowhere can still be seen by its
    // bare hex value.
    if (LWSceneItem* parent = ctx->ops.ParentOf(ctx, item))
        LWScene::DumpLine(f, n, "Parent               %08x\t\t// Item Index %d\n", uint32_t(item->parent), parent->index);
    else
        LWScene::DumpLine(f, n, "Parent               %08x\n", uint32_t(item->parent));
    LWScene::DumpLine(f, n, "Target               %d\n", item->target);
    LWScene::DumpLine(f, n, "Goal                 %d\n", item->goal);
    LWScene::DumpLine(f, n, "PivotPosition        %f %f %f\n", item->PivotPosition[0], item->PivotPosition[1], item->PivotPosition[2]);
    LWScene::DumpLine(f, n, "PivotRotation        %f %f %f\n", item->PivotRotation[0], item->PivotRotation[1], item->PivotRotation[2]);
    LWScene::DumpLine(f, n, "FullTimeIK           %d\n", item->FullTimeIK);
    LWScene::DumpLine(f, n, "MatchGoalOrientation %d\n", item->MatchGoalOrientation);
    LWScene::DumpLine(f, n, "KeepGoalWithinReach  %d\n", item->KeepGoalWithinReach);
    LWScene::DumpLine(f, n, "IKAnchor             %d\n", item->IKAnchor);
    LWScene::DumpLine(f, n, "PathAlignLookAhead   %f\n", item->PathAlignLookAhead);
    LWScene::DumpLine(f, n, "GoalStrength         %f\n", item->GoalStrength);
    LWScene::DumpLine(f, n, "HLimits              %f %f\n", item->HLimits[0], item->HLimits[1]);
    LWScene::DumpLine(f, n, "PLimits              %f %f\n", item->PLimits[0], item->PLimits[1]);
    LWScene::DumpLine(f, n, "BLimits              %f %f\n", item->BLimits[0], item->BLimits[1]);
    LWScene::DumpLine(f, n, "HJointStiffness      %f\n", item->HJointStiffness);
    LWScene::DumpLine(f, n, "PJointStiffness      %f\n", item->PJointStiffness);
    LWScene::DumpLine(f, n, "BJointStiffness      %f\n", item->BJointStiffness);
    LWScene::DumpLine(f, n, "HController          %d\n", item->HController);
    LWScene::DumpLine(f, n, "PController          %d\n", item->PController);
    LWScene::DumpLine(f, n, "BController          %d\n", item->BController);
    // No test of the item's kind is needed for these five calls. Each dump function returns at
    // once on a null record, so only the records that the lookups deliver produce a block.
    LWScene::DumpObject(ctx, ctx->ops.ObjectOf(ctx, item), f, n);
    LWScene::DumpLight(ctx, ctx->ops.LightOf(ctx, item), f, n);
    LWScene::DumpCamera(ctx, ctx->ops.CameraOf(ctx, item), f, n);
    LWScene::DumpBone(ctx, ctx->ops.BoneOf(ctx, item), f, n);
    LWScene::DumpMotion(ctx, ctx->ops.MotionOf(ctx, item), f, n);
    // Covers the nine channels of an item: 0 to 2 position, 3 to 5 rotation, 6 to 8 scale. All
    // blocks carry the title "Channel", so the "No" line inside is what tells them apart. Absent
    // channels leave no trace, not even an empty block.
    for (int32_t channel = 0; channel < 9; ++channel) LWScene::DumpEnvelope(ctx, ctx->ops.ChannelOf(ctx, item, channel), "Channel", f, n);
    Plugins(ctx, f, n, item->plugins);
    End(f, level);
}

// Prints the fog settings. Distances and amounts can each be an envelope, whereas the colour is
// always printed as a constant.
void LWScene::DumpFog(LWSc* ctx, const LWSceneFog* fog, FILE* f, int level) {
    if (!fog || !f) return;
    static const char* const types[] = {"Off", "Linear", "Nonlinear 1", "Nonlinear 2"};
    Begin(f, level, true, "Fog \n");
    const int n = level + 1;
    // The type goes through Named with a local table, so a number outside 0 to 3 prints "Unknown"
    // and does not read past the table.
    LWScene::DumpLine(f, n, "FogType               %s\n", Named(types, 4, fog->FogType, "Unknown"));
    EnvelopeOr(ctx, f, n, fog->FogMinDistEnvelope, "FogMinDistEnvelope", "FogMinDist            %f\n", fog->FogMinDist);
    EnvelopeOr(ctx, f, n, fog->FogMaxDistEnvelope, "FogMaxDistEnvelope", "FogMaxDist            %f\n", fog->FogMaxDist);
    EnvelopeOr(ctx, f, n, fog->FogMinAmountEnvelope, "FogMinAmountEnvelope", "FogMinAmount          %f\n", fog->FogMinAmount);
    EnvelopeOr(ctx, f, n, fog->FogMaxAmountEnvelope, "FogMaxAmountEnvelope", "FogMaxAmount          %f\n", fog->FogMaxAmount);
    LWScene::DumpLine(f, n, "FogColor              %f %f %f\n", double(fog->FogColor[0]), double(fog->FogColor[1]), double(fog->FogColor[2]));
    LWScene::DumpLine(f, n, "BackdropFog           %d\n", fog->BackdropFog);
    Plugins(ctx, f, n, fog->plugins);
    End(f, level);
}

void LWScene::DumpBackdrop(LWSc* ctx, const LWSceneBackdrop* b, FILE* f, int level) {
    if (!b || !f) return;
    Begin(f, level, true, "Backdrop \n");
    const int n = level + 1;
    // Shortens the five colour lines below. It captures f and n by reference, which is sound
    // because it is used only within this call.
    auto colour = [&](const char* format, const float c[3]) { LWScene::DumpLine(f, n, format, double(c[0]), double(c[1]), double(c[2])); };
    LWScene::DumpLine(f, n, "SolidBackdrop         %d\n", b->SolidBackdrop);
    colour("BackdropColor         %f %f %f\n", b->BackdropColor);
    colour("ZenithColor           %f %f %f\n", b->ZenithColor);
    colour("SkyColor              %f %f %f\n", b->SkyColor);
    colour("GroundColor           %f %f %f\n", b->GroundColor);
    colour("NadirColor            %f %f %f\n", b->NadirColor);
    Plugins(ctx, f, n, b->plugins);
    End(f, level);
}

// Prints one image as a "Clip" block. The name is the role the caller gives it, such as "BGImage",
// and not the file name, which appears inside. A null image leaves out the whole block, so the
// role itself is then missing from the dump.
void LWScene::DumpImage(LWSc* ctx, const LWSceneImage* image, const char* name, FILE* f, int level) {
    if (!image || !f) return;
    static const char* const types[] = {"Still", "Sequence", "Animation", "Reference"};
    char header[96];
    LWFormat(header, sizeof header, "Clip <%s> \n", name);
    Begin(f, level, true, header);
    const int n = level + 1;
    LWScene::DumpLine(f, n, "Type          %s\n", Named(types, 4, image->type, "Unknown"));
    // The still name and the sequence, animation and reference records are tested one by one and
    // not chosen by the type above. What is printed is what is attached, even if the type number
    // says something else.
    if (image->stillName) LWScene::DumpLine(f, n, "Name          \"%s\"\n", image->stillName);
    if (const LWSceneImageSequence* s = image->sequence) {
        LWScene::DumpLine(f, n, "Digits        %d\n", int(s->Digits));
        LWScene::DumpLine(f, n, "Flags         %d\n", int(s->Flags));
        LWScene::DumpLine(f, n, "Start_frame   %d\n", int(s->Start_frame));
        LWScene::DumpLine(f, n, "Loop_length   %d\n", int(s->Loop_length));
        LWScene::DumpLine(f, n, "First_frame   %d\n", int(s->First_frame));
        LWScene::DumpLine(f, n, "Last_frame    %d\n", int(s->Last_frame));
        LWScene::DumpLine(f, n, "Prefix        \"%s\"\n", s->Prefix);
        LWScene::DumpLine(f, n, "Suffix        \"%s\"\n", s->Suffix);
    }
    if (const LWSceneImageAnimation* a = image->animation) {
        LWScene::DumpLine(f, n, "Name          \"%s\"\n", a->Name);
        LWScene::DumpLine(f, n, "ServerName    \"%s\"\n", a->ServerName);
        LWScene::DumpLine(f, n, "Offset        %d\n", a->Offset);
    }
    if (const LWSceneImageReference* r = image->reference) {
        LWScene::DumpLine(f, n, "Index         %d\n", r->Index);
        LWScene::DumpLine(f, n, "String        \"%s\"\n", r->String);
        // This type is a string from the reference record, unlike the "Type" line at the top of
        // the block, which names the kind of image. A reader of the dump will find both labels in
        // one clip.
        LWScene::DumpLine(f, n, "Type          \"%s\"\n", r->Type);
        LWScene::DumpLine(f, n, "Name          \"%s\"\n", r->Name);
        LWScene::DumpLine(f, n, "Filename      \"%s\"\n", r->Filename);
    }
    if (const LWSceneImageTimes* t = image->times) {
        // Times is written by hand because its brace stands on the title line, while Begin would
        // put it on a line of its own. The closing brace must use the same level n.
        LWScene::DumpLine(f, 0, "\n");
        LWScene::DumpLine(f, n, "Times {\n");
        LWScene::DumpLine(f, n + 1, "In Time       %f\n", double(t->InTime));
        LWScene::DumpLine(f, n + 1, "Out Time      %f\n", double(t->OutTime));
        LWScene::DumpLine(f, n + 1, "Frame Rate    %f\n", double(t->FrameRate));
        LWScene::DumpLine(f, n + 1, "Behaviors     %d %d\n", t->behaviours[0], t->behaviours[1]);
        LWScene::DumpLine(f, n, "}\n");
    }
    LWScene::DumpLine(f, 0, "\n");
    LWScene::DumpLine(f, n, "Flags         %08x\n", uint32_t(image->Flags));
    LWScene::DumpLine(f, n, "Negative      %d\n", image->Negative);
    LWScene::DumpLine(f, n, "AlphaMode     %d\n", image->AlphaMode);
    // Pairs each optional filter with its title so that one loop prints both. The titles already
    // contain the opening brace, and the order of the table is the order in the dump.
    const struct {
        const LWSceneImageFilter* filter;
        const char* header;
    } filters[] = {{image->Brightness, "Brightness {\n"}, {image->Saturation, "Saturation {\n"}};
    for (const auto& entry : filters) {
        if (!entry.filter) continue;
        LWScene::DumpLine(f, 0, "\n");
        LWScene::DumpLine(f, n, "%s", entry.header);
        LWScene::DumpLine(f, n + 1, "Value         %f\n", double(entry.filter->value));
        // Here the value and the envelope both appear, unlike with EnvelopeOr, where one replaces
        // the other. Without an envelope only the value line stands in the block.
        LWScene::DumpEnvelope(ctx, entry.filter->envelopes, "Envelope", f, n + 1);
        LWScene::DumpLine(f, n, "}\n");
    }
    End(f, level);
}

// Prints the compositing settings and then up to three images, nested one level deeper, with only
// the role in the title to tell them apart.
void LWScene::DumpComposite(LWSc* ctx, const LWSceneComposite* c, FILE* f, int level) {
    if (!c || !f) return;
    Begin(f, level, true, "Composite \n");
    const int n = level + 1;
    auto colour = [&](const char* format, const float v[3]) { LWScene::DumpLine(f, n, format, double(v[0]), double(v[1]), double(v[2])); };
    EnvelopeOr(ctx, f, n, c->FGDissolveEnvelope, "FGDissolveEnvelope", "FGDissolve            %f\n", c->FGDissolve);
    LWScene::DumpLine(f, n, "FGFaderAlphaMode      %d\n", c->FGFaderAlphaMode);
    LWScene::DumpLine(f, n, "ForegroundKey         %d\n", c->ForegroundKey);
    colour("LowClipColor          %f %f %f\n", c->LowClipColor);
    colour("HighClipColor         %f %f %f\n", c->HighClipColor);
    LWScene::DumpImage(ctx, c->BGImage, "BGImage", f, n);
    LWScene::DumpImage(ctx, c->FGImage, "FGImage", f, n);
    LWScene::DumpImage(ctx, c->FGAlphaImage, "FGAlphaImage", f, n);
    End(f, level);
}

// Prints the settings applied to the rendered picture, with saturation, glow intensity and glow
// radius as envelope blocks when animated.
void LWScene::DumpProcessing(LWSc* ctx, const LWSceneProcessing* p, FILE* f, int level) {
    if (!p || !f) return;
    Begin(f, level, true, "Processing \n");
    const int n = level + 1;
    LWScene::DumpLine(f, n, "LimitDynamicRange     %d\n", p->LimitDynamicRange);
    LWScene::DumpLine(f, n, "DitherIntensity       %d\n", p->DitherIntensity);
    LWScene::DumpLine(f, n, "AnimatedDither        %d\n", p->AnimatedDither);
    EnvelopeOr(ctx, f, n, p->SaturationEnvelope, "SaturationEnvelope", "Saturation            %f\n", p->Saturation);
    LWScene::DumpLine(f, n, "GlowEffect            %d\n", p->GlowEffect);
    EnvelopeOr(ctx, f, n, p->GlowIntensityEnvelope, "GlowIntensityEnvelope", "GlowIntensity         %f\n", p->GlowIntensity);
    EnvelopeOr(ctx, f, n, p->GlowRadiusEnvelope, "GlowRadiusEnvelope", "GlowRadius            %f\n", p->GlowRadius);
    // The two filter lists are separate chains but are printed one after the other under the same
    // "Plugin" title. The "Type" line of each plugin shows which sort it is, provided its kind is
    // set.
    Plugins(ctx, f, n, p->pixelFilters);
    Plugins(ctx, f, n, p->imageFilters);
    End(f, level);
}

// The parameter i is the illumination record, not a counter. Ambient colour takes three chained
// envelopes, and the intensities one each.
void LWScene::DumpIllumination(LWSc* ctx, const LWSceneIllumination* i, FILE* f, int level) {
    if (!i || !f) return;
    Begin(f, level, true, "Illuminate \n");
    const int n = level + 1;
    ColourEnvelopesOr(ctx, f, n, i->AmbientColorEnvelope, "AmbientColorEnvelope", "AmbientColor          %f %f %f\n", i->AmbientColor);
    EnvelopeOr(ctx, f, n, i->AmbientIntensityEnvelope, "AmbientIntensityEnvelope", "AmbientIntensity      %f\n", i->AmbientIntensity);
    EnvelopeOr(ctx, f, n, i->GlobalLightIntensityEnvelope, "GlobalLightIntensityEnvelope", "GlobalLightIntensity  %f\n",
               i->GlobalLightIntensity);
    EnvelopeOr(ctx, f, n, i->GlobalFlareIntensityEnvelope, "GlobalFlareIntensityEnvelope", "GlobalFlareIntensity  %f\n",
               i->GlobalFlareIntensity);
    LWScene::DumpLine(f, n, "RadiosityTolerance    %f\n", i->RadiosityTolerance);
    LWScene::DumpLine(f, n, "RadiosityMinSpacing   %f\n", i->RadiosityMinSpacing);
    EnvelopeOr(ctx, f, n, i->CausticIntensityEnvelope, "CausticIntensityEnvelope", "CausticIntensity      %f\n", i->CausticIntensity);
    LWScene::DumpLine(f, n, "EnableRadiosity       %d\n", i->EnableRadiosity);
    LWScene::DumpLine(f, n, "CacheRadiosity        %d\n", i->CacheRadiosity);
    LWScene::DumpLine(f, n, "RadiosityRays         %d\n", i->RadiosityRays);
    LWScene::DumpLine(f, n, "EnableCaustics        %d\n", i->EnableCaustics);
    LWScene::DumpLine(f, n, "CacheCaustics         %d\n", i->CacheCaustics);
    LWScene::DumpLine(f, n, "CausticAccuracy       %d\n", i->CausticAccuracy);
    LWScene::DumpLine(f, n, "CausticSoftness       %d\n", i->CausticSoftness);
    End(f, level);
}

// Writes the whole scene to a file the caller has opened and still has to close. A null file makes
// it do nothing, but ctx must be valid. It reads the model through the context's table of
// operations, so that table must be filled in beforehand.
void LWSceneDump(LWSc* ctx, FILE* f) {
    if (!f) return;
    LWScene::DumpLine(f, 0, "# LightWave 3D Scene Dump\n");
    LWScene::DumpLine(f, 0, "\n");
    // Title and brace are written in one call at level 0, so the lines that follow use level 1 and
    // the brace near the end closes this block.
    LWScene::DumpLine(f, 0, "Scene \n{\n");
    LWScene::DumpLine(f, 1, "FileName               \"%s\"\n", ctx->fileName);
    LWScene::DumpLine(f, 1, "Version                %d\n", ctx->Version);
    LWScene::DumpLine(f, 1, "FirstFrame             %d\n", ctx->FirstFrame);
    LWScene::DumpLine(f, 1, "LastFrame              %d\n", ctx->LastFrame);
    LWScene::DumpLine(f, 1, "FrameStep              %d\n", ctx->FrameStep);
    LWScene::DumpLine(f, 1, "PreviewFirstFrame      %d\n", ctx->PreviewFirstFrame);
    LWScene::DumpLine(f, 1, "PreviewLastFrame       %d\n", ctx->PreviewLastFrame);
    LWScene::DumpLine(f, 1, "PreviewFrameStep       %d\n", ctx->PreviewFrameStep);
    LWScene::DumpLine(f, 1, "FramesPerSecond        %f\n", ctx->FramesPerSecond);
    LWScene::DumpLine(f, 1, "NumItems               %d\n", ctx->NumItems);
    LWScene::DumpLine(f, 1, "CurrentFrame           %d\n", ctx->CurrentFrame);
    LWScene::DumpLine(f, 1, "CurrentObject          %d\n", ctx->CurrentObject);
    LWScene::DumpLine(f, 1, "CurrentLight           %d\n", ctx->CurrentLight);
    LWScene::DumpLine(f, 1, "CurrentCamera          %d\n", ctx->CurrentCamera);
    const LWSceneOperations& o = ctx->ops;
    // Each object is followed directly by its own bones: object A with two bones and then object B
    // gives A, bone, bone, B. All are written at level 1, so the ownership shows in the order and
    // in the "Parent" line, not in the indentation.
    for (LWSceneItem* object = o.FirstItem(ctx, LW_SCENE_OBJECT, nullptr); object; object = o.NextItem(ctx, object)) {
        LWScene::DumpItem(ctx, object, f, 1);
        for (LWSceneItem* bone = o.FirstItem(ctx, LW_SCENE_BONE, object); bone; bone = o.NextItem(ctx, bone)) LWScene::DumpItem(ctx, bone, f, 1);
    }
    // Lights and cameras are listed with a null owner, as objects are; only bones are asked for
    // per object.
    for (LWSceneItem* light = o.FirstItem(ctx, LW_SCENE_LIGHT, nullptr); light; light = o.NextItem(ctx, light)) LWScene::DumpItem(ctx, light, f, 1);
    for (LWSceneItem* camera = o.FirstItem(ctx, LW_SCENE_CAMERA, nullptr); camera; camera = o.NextItem(ctx, camera))
        LWScene::DumpItem(ctx, camera, f, 1);
    // The scene-wide settings come after all items. Each result goes straight into its dump
    // function, which skips a null record, so a scene without one of them simply lacks that block.
    LWScene::DumpFog(ctx, o.GetFog(ctx), f, 1);
    LWScene::DumpBackdrop(ctx, o.GetBackdrop(ctx), f, 1);
    LWScene::DumpComposite(ctx, o.GetComposite(ctx), f, 1);
    LWScene::DumpProcessing(ctx, o.GetProcessing(ctx), f, 1);
    LWScene::DumpIllumination(ctx, o.GetIllumination(ctx), f, 1);
    // These plugins hang on the scene itself; those of items, fog, backdrop and processing have
    // already been printed inside their own blocks.
    Plugins(ctx, f, 1, ctx->plugins);
    LWScene::DumpLine(f, 0, "}\n");
    LWScene::DumpLine(f, 0, "\n");
}
