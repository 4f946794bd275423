// The scene dump: the whole model as indented text, one block per record, numbers printed the same in
// every process locale.
#include <cstdarg>
#include <cstring>

#include "lightwave/LWFormat.h"
#include "lightwave/LWSceneContext.h"

namespace {

const char* Named(const char* const* names, int32_t count, int32_t value, const char* other) {
    return value >= 0 && value < count ? names[value] : other;
}

const char* KindName(int32_t kind) {
    static const char* const names[] = {"UNKNOWN", "OBJECT", "LIGHT", "CAMERA", "BONE"};
    return Named(names, 5, kind, "UNKNOWN");
}

const char* ShapeName(int32_t shape) {
    static const char* const names[] = {"TCB", "Hermite", "Bezier", "Linear", "Stepped", "2D Bezier"};
    return Named(names, 6, shape, "Unknown");
}

const char* PluginKindName(int32_t kind) {
    static const char* const names[] = {"Unknown", "ItemMotionHandler", "DisplacementHandler", "ChannelHandler",
                                        "VolumetricHandler", "EnvironmentHandler", "PixelFilterHandler", "ImageFilterHandler",
                                        "CustomObjHandler", "ObjReplacementHandler", "MasterHandler"};
    return Named(names, 11, kind, "Unknown");
}

// Opens a block at level: an empty line (unless told not to), the header, "{".
void Begin(FILE* f, int level, bool blank, const char* header) {
    if (blank) LWSceneDumpLine(f, 0, "\n");
    LWSceneDumpLine(f, level, "%s", header);
    LWSceneDumpLine(f, level, "{\n");
}

void End(FILE* f, int level) { LWSceneDumpLine(f, level, "}\n"); }

const LWSceneKey* FirstKey(const LWSceneEnvelope* e) {
    const LWSceneKey* k = e->keys ? e->keys : e->lastKey;
    while (k && k->previous) k = k->previous;
    return k;
}

// "name" as an envelope block when present, else the value line.
void EnvelopeOr(LWSc* ctx, FILE* f, int level, const LWSceneEnvelope* e, const char* name, const char* format, double value) {
    if (e)
        LWSceneDumpEnvelope(ctx, e, name, f, level);
    else
        LWSceneDumpLine(f, level, format, value);
}

// Three envelopes "name.R", ".G", ".B" chained through next, else the colour line.
void ColourEnvelopesOr(LWSc* ctx, FILE* f, int level, const LWSceneEnvelope* e, const char* name, const char* format, const float c[3]) {
    if (!e) {
        LWSceneDumpLine(f, level, format, double(c[0]), double(c[1]), double(c[2]));
        return;
    }
    static const char* const parts[] = {".R", ".G", ".B"};
    for (int i = 0; i < 3 && e; ++i, e = e->next) {
        char block[96];
        LWFormat(block, sizeof block, "%s%s", name, parts[i]);
        LWSceneDumpEnvelope(ctx, e, block, f, level);
    }
}

void Plugins(LWSc* ctx, FILE* f, int level, LWScenePlugin* head) {
    for (LWScenePlugin* p = head; p; p = p->next) LWSceneDumpPlugin(ctx, p, f, level);
}

} // namespace

void LWSceneDumpLine(FILE* file, int level, const char* format, ...) {
    if (!file || !format) return;
    for (int i = 0; i < level; ++i) fputc('\t', file);
    va_list args;
    va_start(args, format);
    LWVPrintf(file, format, args);
    va_end(args);
    fflush(file);
}

void LWSceneDumpPlugin(LWSc*, const LWScenePlugin* p, FILE* f, int level) {
    if (!p || !f) return;
    Begin(f, level, true, "Plugin\n");
    const int n = level + 1;
    LWSceneDumpLine(f, n, "Type          %s\n", PluginKindName(p->kind));
    LWSceneDumpLine(f, n, "Version       %d\n", p->Version);
    LWSceneDumpLine(f, n, "Name          \"%s\"\n", p->Name);
    LWSceneDumpLine(f, n, "Size          %d\n", p->Size);
    if (p->data && p->Size > 0) {
        Begin(f, n, false, "Params\n");
        for (int32_t at = 0; at < p->Size;) {
            const size_t length = strnlen(p->data + at, size_t(p->Size - at));
            LWSceneDumpLine(f, n + 1, "\"%.*s\"\n", int(length), p->data + at);
            at += int32_t(length) + 1;
        }
        End(f, n);
    }
    End(f, level);
}

void LWSceneDumpEnvelope(LWSc* ctx, const LWSceneEnvelope* e, const char* name, FILE* f, int level) {
    if (!e || !f) return;
    char header[96];
    LWFormat(header, sizeof header, "%s\n", name);
    Begin(f, level, true, header);
    const int n = level + 1;
    LWSceneDumpLine(f, n, "No            %d\n", e->channel);
    LWSceneDumpLine(f, n, "NumKey        %d\n", e->NumKey);
    LWSceneDumpLine(f, n, "Behaviors     %d %d\n", e->preBehaviour, e->postBehaviour);
    int32_t left = e->NumKey;
    for (const LWSceneKey* k = FirstKey(e); k && left-- > 0; k = k->next) {
        Begin(f, n, true, "Key\n");
        LWSceneDumpLine(f, n + 1, "Value       %f\n", k->value);
        LWSceneDumpLine(f, n + 1, "Time        %f\n", k->time);
        LWSceneDumpLine(f, n + 1, "Shape       %s\n", ShapeName(k->shape));
        LWSceneDumpLine(f, n + 1, "Tension     %f\n", k->Tension);
        LWSceneDumpLine(f, n + 1, "Continuity  %f\n", k->Continuity);
        LWSceneDumpLine(f, n + 1, "Bias        %f\n", k->Bias);
        LWSceneDumpLine(f, n + 1, "Param0      %f\n", k->Param0);
        LWSceneDumpLine(f, n + 1, "Param1      %f\n", k->Param1);
        LWSceneDumpLine(f, n + 1, "Param2      %f\n", k->Param2);
        End(f, n);
    }
    Plugins(ctx, f, n, e->channelHandlers);
    End(f, level);
}

void LWSceneDumpMotion(LWSc*, const LWSceneMotion* m, FILE* f, int level) {
    if (!m || !f) return;
    Begin(f, level, true, "Motion\n");
    const int n = level + 1;
    LWSceneDumpLine(f, n, "NumKey        %d\n", m->NumKey);
    LWSceneDumpLine(f, n, "Behaviors     %d\n", m->Behaviors);
    int32_t left = m->NumKey;
    for (const LWSceneMotionKey* k = m->keys; k && left-- > 0; k = k->next) {
        Begin(f, n, true, "KeyFrame\n");
        LWSceneDumpLine(f, n + 1, "Step        %d\n", k->Step);
        LWSceneDumpLine(f, n + 1, "Postion     %f %f %f\n", k->position[0], k->position[1], k->position[2]);
        LWSceneDumpLine(f, n + 1, "Rotation    %f %f %f\n", k->rotation[0], k->rotation[1], k->rotation[2]);
        LWSceneDumpLine(f, n + 1, "Scale       %f %f %f\n", k->scale[0], k->scale[1], k->scale[2]);
        LWSceneDumpLine(f, n + 1, "Tension     %f\n", k->Tension);
        LWSceneDumpLine(f, n + 1, "Bias        %f\n", k->Bias);
        LWSceneDumpLine(f, n + 1, "Continuity  %f\n", k->Continuity);
        LWSceneDumpLine(f, n + 1, "Linear      %d\n", k->Linear);
        End(f, n);
    }
    End(f, level);
}

void LWSceneDumpObject(LWSc* ctx, const LWSceneObject* o, FILE* f, int level) {
    if (!o || !f) return;
    Begin(f, level, true, "Object \n");
    const int n = level + 1;
    LWSceneDumpLine(f, n, "Type                 %s\n", o->Type == 0 ? "ObjectFile" : "NullObject");
    LWSceneDumpLine(f, n, "FileName             \"%s\"\n", o->FileName);
    LWSceneDumpLine(f, n, "Layer                %d\n", o->Layer);
    LWSceneDumpLine(f, n, "ShadowOptions        %d\n", o->ShadowOptions);
    LWSceneDumpLine(f, n, "MorphTarget          %d\n", o->MorphTarget);
    LWSceneDumpLine(f, n, "MorphSurface         %d\n", o->MorphSurfaces);
    LWSceneDumpLine(f, n, "MTSEMorphing         %d\n", o->MTSEMorphing);
    LWSceneDumpLine(f, n, "DistanceDissolve     %d\n", o->DistanceDissolve);
    LWSceneDumpLine(f, n, "MaxDissolveDistance  %f\n", o->MaxDissolveDistance);
    EnvelopeOr(ctx, f, n, o->MorphEnvelope, "MorphEnvelope", "MorphAmount          %f\n", o->MorphAmount);
    EnvelopeOr(ctx, f, n, o->DissolveEnvelope, "DissolveEnvelope", "ObjectDissolve       %f\n", o->ObjectDissolve);
    EnvelopeOr(ctx, f, n, o->PolygonSizeEnvelope, "PolygonSizeEnvelope", "PolygonSize          %f\n", o->PolygonSize);
    for (const LWSceneExclusion* x = o->excludedLights; x; x = x->next) LWSceneDumpLine(f, n, "ExcludeLight         %08x\n", uint32_t(x->light));
    Plugins(ctx, f, n, o->plugins);
    if (LWObjectContext* obj = o->object) {
        const LWOperations& ops = obj->ops;
        Begin(f, n, false, "Obj2 \n");
        const LWLayer* layer = obj->currentLayer;
        LWSceneDumpLine(f, n + 1, "Layer idx %d  layer_no %d  name [%s]\n", layer ? layer->index : -1, layer ? layer->number : -1, layer ? layer->name : "");
        LWSceneDumpLine(f, n + 1, "NumberOfPolygons  %d\n", ops.PolygonCount(obj));
        LWSceneDumpLine(f, n + 1, "NumberOfPoints    %d\n", ops.PointCount(obj));
        LWSceneDumpLine(f, n + 1, "NumberOfNormals   %d\n", ops.NormalCount(obj));
        LWSceneDumpLine(f, n + 1, "NumberOfUVCoords  %d\n", ops.UVCount(obj));
        LWSceneDumpLine(f, n + 1, "NumberOfColors    %d\n", ops.ColourCount(obj));
        LWSceneDumpLine(f, n + 1, "NumberOfSurfaces  %d\n", ops.SurfaceCount(obj));
        LWSceneDumpLine(f, n + 1, "NumberOfWeights   %d\n", ops.VMapCount(obj, LWId('W', 'G', 'H', 'T')));
        LWSceneDumpLine(f, n + 1, "NumberOfMorphs    %d\n", ops.VMapCount(obj, LWId('M', 'O', 'R', 'F')));
        End(f, n);
    }
    End(f, level);
}

void LWSceneDumpBone(LWSc* ctx, const LWSceneBone* b, FILE* f, int level) {
    if (!b || !f) return;
    Begin(f, level, true, "Bone \n");
    const int n = level + 1;
    LWSceneDumpLine(f, n, "BoneObject            %d\n", b->BoneObject);
    LWSceneDumpLine(f, n, "BoneFalloffType       %d\n", b->BoneFalloffType);
    LWSceneDumpLine(f, n, "BoneActive            %d\n", b->BoneActive);
    LWSceneDumpLine(f, n, "BoneRestPosition      %f %f %f\n", b->BoneRestPosition[0], b->BoneRestPosition[1], b->BoneRestPosition[2]);
    LWSceneDumpLine(f, n, "BoneRestDirection     %f %f %f\n", b->BoneRestDirection[0], b->BoneRestDirection[1], b->BoneRestDirection[2]);
    LWSceneDumpLine(f, n, "BoneRestLength        %f\n", b->BoneRestLength);
    LWSceneDumpLine(f, n, "boneWeightMapName     \"%s\"\n", b->BoneWeightMapName);
    LWSceneDumpLine(f, n, "BoneWeightMapOnly     %d\n", b->BoneWeightMapOnly);
    LWSceneDumpLine(f, n, "BoneNormalization     %d\n", b->BoneNormalization);
    LWSceneDumpLine(f, n, "BoneStrength          %f\n", b->BoneStrength);
    LWSceneDumpLine(f, n, "ScaleBoneStrength     %f\n", b->ScaleBoneStrength);
    LWSceneDumpLine(f, n, "BoneLimitedRange      %d\n", b->BoneLimitedRange);
    LWSceneDumpLine(f, n, "BoneMinRange          %f\n", b->BoneMinRange);
    LWSceneDumpLine(f, n, "BoneMaxRange          %f\n", b->BoneMaxRange);
    LWSceneDumpLine(f, n, "BoneJointComp         %f\n", b->BoneJointComp);
    LWSceneDumpLine(f, n, "BoneJointCompParent   %f\n", b->BoneJointCompParent);
    LWSceneDumpLine(f, n, "BoneMuscleFlex        %f\n", b->BoneMuscleFlex);
    LWSceneDumpLine(f, n, "BoneMuscleFlexParent  %f\n", b->BoneMuscleFlexParent);
    LWSceneDumpLine(f, n, "BoneRestStart         %f %f %f\n", b->BoneRestStart[0], b->BoneRestStart[1], b->BoneRestStart[2]);
    LWSceneDumpLine(f, n, "BoneRestEnd           %f %f %f\n", b->BoneRestEnd[0], b->BoneRestEnd[1], b->BoneRestEnd[2]);
    LWSceneObject* o = b->BoneWeightMapName[0] ? ctx->ops.ObjectOf(ctx, ctx->ops.ItemByIndex(ctx, b->BoneObject)) : nullptr;
    LWObjectContext* obj = o ? o->object : nullptr;
    if (LWVMap* map = obj ? obj->ops.VMapFind(obj, LWId('W', 'G', 'H', 'T'), b->BoneWeightMapName) : nullptr) {
        Begin(f, n, false, "Weight \n");
        for (int32_t i = 0; i < map->count; ++i)
            LWSceneDumpLine(f, n + 1, "%d    %f\n", map->points[i], map->dimension > 0 ? double(map->values[size_t(i) * size_t(map->dimension)]) : 0.0);
        End(f, n);
    }
    End(f, level);
}

void LWSceneDumpLight(LWSc* ctx, const LWSceneLight* l, FILE* f, int level) {
    if (!l || !f) return;
    Begin(f, level, true, "Light \n");
    const int n = level + 1;
    ColourEnvelopesOr(ctx, f, n, l->LightColorEnvelope, "LightColorEnvelope", "LightColor        %f %f %f\n", l->LightColor);
    EnvelopeOr(ctx, f, n, l->LightIntensityEnvelope, "LightIntensityEnvelope", "LightIntensity    %f\n", l->LightIntensity);
    LWSceneDumpLine(f, n, "AfterCaustics     %d\n", l->AfterCaustics);
    LWSceneDumpLine(f, n, "LightType         %d\n", l->LightType);
    EnvelopeOr(ctx, f, n, l->LightConeAngleEnvelope, "LightConeAngleEnvelope", "LightConeAngle    %f\n", l->LightConeAngle);
    EnvelopeOr(ctx, f, n, l->LightEdgeAngleEnvelope, "LightEdgeAngleEnvelope", "LightEdgeAngle    %f\n", l->LightEdgeAngle);
    LWSceneDumpLine(f, n, "LightQuality      %d\n", l->LightQuality);
    LWSceneDumpLine(f, n, "LightFalloffType  %d\n", l->LightFalloffType);
    EnvelopeOr(ctx, f, n, l->LightRangeEnvelope, "LightRangeEnvelope", "LightRange        %f\n", l->LightRange);
    LWSceneDumpLine(f, n, "ShadowType        %d\n", l->ShadowType);
    EnvelopeOr(ctx, f, n, l->ShadowMapAngleEnvelope, "ShadowMapAngleEnvelope", "ShadowMapAngle    %f\n", l->ShadowMapAngle);
    LWSceneDumpLine(f, n, "AffectDiffuse     %d\n", l->AffectDiffuse);
    LWSceneDumpLine(f, n, "AffectSpecular    %d\n", l->AffectSpecular);
    LWSceneDumpLine(f, n, "AffectCaustics    %d\n", l->AffectCaustics);
    LWSceneDumpLine(f, n, "AffectOpenGL      %d\n", l->AffectOpenGL);
    End(f, level);
}

void LWSceneDumpCamera(LWSc* ctx, const LWSceneCamera* c, FILE* f, int level) {
    if (!c || !f) return;
    Begin(f, level, true, "Camera \n");
    const int n = level + 1;
    LWSceneDumpLine(f, n, "MotionBlur            %d\n", c->MotionBlur);
    LWSceneDumpLine(f, n, "DepthOfField          %d\n", c->DepthOfField);
    EnvelopeOr(ctx, f, n, c->BlurLengthEnvelope, "BlurLengthEnvelope", "BlurLength            %f\n", c->BlurLength);
    EnvelopeOr(ctx, f, n, c->ZoomFactorEnvelope, "ZoomFactorEnvelope", "ZoomFactor            %f\n", c->ZoomFactor);
    LWSceneDumpLine(f, n, "FovAngles             %f %f\n", c->FovAngles[0], c->FovAngles[1]);
    EnvelopeOr(ctx, f, n, c->FocalDistanceEnvelope, "FocalDistanceEnvelope", "FocalDistance         %f\n", c->FocalDistance);
    EnvelopeOr(ctx, f, n, c->LensFStopEnvelope, "LensFStopEnvelope", "LensFStop             %f\n", c->LensFStop);
    LWSceneDumpLine(f, n, "FrameSize             %d %d\n", c->FrameSize[0], c->FrameSize[1]);
    LWSceneDumpLine(f, n, "MaskPosition          %d %d %d %d\n", c->MaskPosition[0], c->MaskPosition[1], c->MaskPosition[2], c->MaskPosition[3]);
    LWSceneDumpLine(f, n, "SegmentMemory         %d\n", c->SegmentMemory);
    LWSceneDumpLine(f, n, "Antialiasing          %d\n", c->Antialiasing);
    LWSceneDumpLine(f, n, "AdaptiveSampling      %d\n", c->AdaptiveSampling);
    LWSceneDumpLine(f, n, "ResolutionMultiplier  %f\n", c->ResolutionMultiplier);
    LWSceneDumpLine(f, n, "PixelAspect           %f\n", c->PixelAspect);
    LWSceneDumpLine(f, n, "ApertureHeight        %f\n", c->ApertureHeight);
    LWSceneDumpLine(f, n, "AdaptiveThreshold     %f\n", c->AdaptiveThreshold);
    End(f, level);
}

void LWSceneDumpItem(LWSc* ctx, LWSceneItem* item, FILE* f, int level) {
    if (!item || !f) return;
    char header[64];
    LWFormat(header, sizeof header, "Item <%s>\n", KindName(item->kind));
    Begin(f, level, true, header);
    const int n = level + 1;
    LWSceneDumpLine(f, n, "Index                %d\n", item->index);
    LWSceneDumpLine(f, n, "Name                 \"%s\"\n", ctx->ops.ItemName(ctx, item));
    LWSceneDumpLine(f, n, "Type                 %d\n", item->kind);
    LWSceneDumpLine(f, n, "Refresh              %d\n", item->Refresh);
    LWSceneDumpLine(f, n, "Color                %d\n", item->Color);
    LWSceneDumpLine(f, n, "Channels             %d\n", item->Channels);
    if (LWSceneItem* parent = ctx->ops.ParentOf(ctx, item))
        LWSceneDumpLine(f, n, "Parent               %08x\t\t// Item Index %d\n", uint32_t(item->parent), parent->index);
    else
        LWSceneDumpLine(f, n, "Parent               %08x\n", uint32_t(item->parent));
    LWSceneDumpLine(f, n, "Target               %d\n", item->target);
    LWSceneDumpLine(f, n, "Goal                 %d\n", item->goal);
    LWSceneDumpLine(f, n, "PivotPosition        %f %f %f\n", item->PivotPosition[0], item->PivotPosition[1], item->PivotPosition[2]);
    LWSceneDumpLine(f, n, "PivotRotation        %f %f %f\n", item->PivotRotation[0], item->PivotRotation[1], item->PivotRotation[2]);
    LWSceneDumpLine(f, n, "FullTimeIK           %d\n", item->FullTimeIK);
    LWSceneDumpLine(f, n, "MatchGoalOrientation %d\n", item->MatchGoalOrientation);
    LWSceneDumpLine(f, n, "KeepGoalWithinReach  %d\n", item->KeepGoalWithinReach);
    LWSceneDumpLine(f, n, "IKAnchor             %d\n", item->IKAnchor);
    LWSceneDumpLine(f, n, "PathAlignLookAhead   %f\n", item->PathAlignLookAhead);
    LWSceneDumpLine(f, n, "GoalStrength         %f\n", item->GoalStrength);
    LWSceneDumpLine(f, n, "HLimits              %f %f\n", item->HLimits[0], item->HLimits[1]);
    LWSceneDumpLine(f, n, "PLimits              %f %f\n", item->PLimits[0], item->PLimits[1]);
    LWSceneDumpLine(f, n, "BLimits              %f %f\n", item->BLimits[0], item->BLimits[1]);
    LWSceneDumpLine(f, n, "HJointStiffness      %f\n", item->HJointStiffness);
    LWSceneDumpLine(f, n, "PJointStiffness      %f\n", item->PJointStiffness);
    LWSceneDumpLine(f, n, "BJointStiffness      %f\n", item->BJointStiffness);
    LWSceneDumpLine(f, n, "HController          %d\n", item->HController);
    LWSceneDumpLine(f, n, "PController          %d\n", item->PController);
    LWSceneDumpLine(f, n, "BController          %d\n", item->BController);
    LWSceneDumpObject(ctx, ctx->ops.ObjectOf(ctx, item), f, n);
    LWSceneDumpLight(ctx, ctx->ops.LightOf(ctx, item), f, n);
    LWSceneDumpCamera(ctx, ctx->ops.CameraOf(ctx, item), f, n);
    LWSceneDumpBone(ctx, ctx->ops.BoneOf(ctx, item), f, n);
    LWSceneDumpMotion(ctx, ctx->ops.MotionOf(ctx, item), f, n);
    for (int32_t channel = 0; channel < 9; ++channel) LWSceneDumpEnvelope(ctx, ctx->ops.ChannelOf(ctx, item, channel), "Channel", f, n);
    Plugins(ctx, f, n, item->plugins);
    End(f, level);
}

void LWSceneDumpFog(LWSc* ctx, const LWSceneFog* fog, FILE* f, int level) {
    if (!fog || !f) return;
    static const char* const types[] = {"Off", "Linear", "Nonlinear 1", "Nonlinear 2"};
    Begin(f, level, true, "Fog \n");
    const int n = level + 1;
    LWSceneDumpLine(f, n, "FogType               %s\n", Named(types, 4, fog->FogType, "Unknown"));
    EnvelopeOr(ctx, f, n, fog->FogMinDistEnvelope, "FogMinDistEnvelope", "FogMinDist            %f\n", fog->FogMinDist);
    EnvelopeOr(ctx, f, n, fog->FogMaxDistEnvelope, "FogMaxDistEnvelope", "FogMaxDist            %f\n", fog->FogMaxDist);
    EnvelopeOr(ctx, f, n, fog->FogMinAmountEnvelope, "FogMinAmountEnvelope", "FogMinAmount          %f\n", fog->FogMinAmount);
    EnvelopeOr(ctx, f, n, fog->FogMaxAmountEnvelope, "FogMaxAmountEnvelope", "FogMaxAmount          %f\n", fog->FogMaxAmount);
    LWSceneDumpLine(f, n, "FogColor              %f %f %f\n", double(fog->FogColor[0]), double(fog->FogColor[1]), double(fog->FogColor[2]));
    LWSceneDumpLine(f, n, "BackdropFog           %d\n", fog->BackdropFog);
    Plugins(ctx, f, n, fog->plugins);
    End(f, level);
}

void LWSceneDumpBackdrop(LWSc* ctx, const LWSceneBackdrop* b, FILE* f, int level) {
    if (!b || !f) return;
    Begin(f, level, true, "Backdrop \n");
    const int n = level + 1;
    auto colour = [&](const char* format, const float c[3]) { LWSceneDumpLine(f, n, format, double(c[0]), double(c[1]), double(c[2])); };
    LWSceneDumpLine(f, n, "SolidBackdrop         %d\n", b->SolidBackdrop);
    colour("BackdropColor         %f %f %f\n", b->BackdropColor);
    colour("ZenithColor           %f %f %f\n", b->ZenithColor);
    colour("SkyColor              %f %f %f\n", b->SkyColor);
    colour("GroundColor           %f %f %f\n", b->GroundColor);
    colour("NadirColor            %f %f %f\n", b->NadirColor);
    Plugins(ctx, f, n, b->plugins);
    End(f, level);
}

void LWSceneDumpImage(LWSc* ctx, const LWSceneImage* image, const char* name, FILE* f, int level) {
    if (!image || !f) return;
    static const char* const types[] = {"Still", "Sequence", "Animation", "Reference"};
    char header[96];
    LWFormat(header, sizeof header, "Clip <%s> \n", name);
    Begin(f, level, true, header);
    const int n = level + 1;
    LWSceneDumpLine(f, n, "Type          %s\n", Named(types, 4, image->type, "Unknown"));
    if (image->stillName) LWSceneDumpLine(f, n, "Name          \"%s\"\n", image->stillName);
    if (const LWSceneImageSequence* s = image->sequence) {
        LWSceneDumpLine(f, n, "Digits        %d\n", int(s->Digits));
        LWSceneDumpLine(f, n, "Flags         %d\n", int(s->Flags));
        LWSceneDumpLine(f, n, "Start_frame   %d\n", int(s->Start_frame));
        LWSceneDumpLine(f, n, "Loop_length   %d\n", int(s->Loop_length));
        LWSceneDumpLine(f, n, "First_frame   %d\n", int(s->First_frame));
        LWSceneDumpLine(f, n, "Last_frame    %d\n", int(s->Last_frame));
        LWSceneDumpLine(f, n, "Prefix        \"%s\"\n", s->Prefix);
        LWSceneDumpLine(f, n, "Suffix        \"%s\"\n", s->Suffix);
    }
    if (const LWSceneImageAnimation* a = image->animation) {
        LWSceneDumpLine(f, n, "Name          \"%s\"\n", a->Name);
        LWSceneDumpLine(f, n, "ServerName    \"%s\"\n", a->ServerName);
        LWSceneDumpLine(f, n, "Offset        %d\n", a->Offset);
    }
    if (const LWSceneImageReference* r = image->reference) {
        LWSceneDumpLine(f, n, "Index         %d\n", r->Index);
        LWSceneDumpLine(f, n, "String        \"%s\"\n", r->String);
        LWSceneDumpLine(f, n, "Type          \"%s\"\n", r->Type);
        LWSceneDumpLine(f, n, "Name          \"%s\"\n", r->Name);
        LWSceneDumpLine(f, n, "Filename      \"%s\"\n", r->Filename);
    }
    if (const LWSceneImageTimes* t = image->times) {
        LWSceneDumpLine(f, 0, "\n");
        LWSceneDumpLine(f, n, "Times {\n");
        LWSceneDumpLine(f, n + 1, "In Time       %f\n", double(t->InTime));
        LWSceneDumpLine(f, n + 1, "Out Time      %f\n", double(t->OutTime));
        LWSceneDumpLine(f, n + 1, "Frame Rate    %f\n", double(t->FrameRate));
        LWSceneDumpLine(f, n + 1, "Behaviors     %d %d\n", t->behaviours[0], t->behaviours[1]);
        LWSceneDumpLine(f, n, "}\n");
    }
    LWSceneDumpLine(f, 0, "\n");
    LWSceneDumpLine(f, n, "Flags         %08x\n", uint32_t(image->Flags));
    LWSceneDumpLine(f, n, "Negative      %d\n", image->Negative);
    LWSceneDumpLine(f, n, "AlphaMode     %d\n", image->AlphaMode);
    const struct {
        const LWSceneImageFilter* filter;
        const char* header;
    } filters[] = {{image->Brightness, "Brightness {\n"}, {image->Saturation, "Saturation {\n"}};
    for (const auto& entry : filters) {
        if (!entry.filter) continue;
        LWSceneDumpLine(f, 0, "\n");
        LWSceneDumpLine(f, n, "%s", entry.header);
        LWSceneDumpLine(f, n + 1, "Value         %f\n", double(entry.filter->value));
        LWSceneDumpEnvelope(ctx, entry.filter->envelopes, "Envelope", f, n + 1);
        LWSceneDumpLine(f, n, "}\n");
    }
    End(f, level);
}

void LWSceneDumpComposite(LWSc* ctx, const LWSceneComposite* c, FILE* f, int level) {
    if (!c || !f) return;
    Begin(f, level, true, "Composite \n");
    const int n = level + 1;
    auto colour = [&](const char* format, const float v[3]) { LWSceneDumpLine(f, n, format, double(v[0]), double(v[1]), double(v[2])); };
    EnvelopeOr(ctx, f, n, c->FGDissolveEnvelope, "FGDissolveEnvelope", "FGDissolve            %f\n", c->FGDissolve);
    LWSceneDumpLine(f, n, "FGFaderAlphaMode      %d\n", c->FGFaderAlphaMode);
    LWSceneDumpLine(f, n, "ForegroundKey         %d\n", c->ForegroundKey);
    colour("LowClipColor          %f %f %f\n", c->LowClipColor);
    colour("HighClipColor         %f %f %f\n", c->HighClipColor);
    LWSceneDumpImage(ctx, c->BGImage, "BGImage", f, n);
    LWSceneDumpImage(ctx, c->FGImage, "FGImage", f, n);
    LWSceneDumpImage(ctx, c->FGAlphaImage, "FGAlphaImage", f, n);
    End(f, level);
}

void LWSceneDumpProcessing(LWSc* ctx, const LWSceneProcessing* p, FILE* f, int level) {
    if (!p || !f) return;
    Begin(f, level, true, "Processing \n");
    const int n = level + 1;
    LWSceneDumpLine(f, n, "LimitDynamicRange     %d\n", p->LimitDynamicRange);
    LWSceneDumpLine(f, n, "DitherIntensity       %d\n", p->DitherIntensity);
    LWSceneDumpLine(f, n, "AnimatedDither        %d\n", p->AnimatedDither);
    EnvelopeOr(ctx, f, n, p->SaturationEnvelope, "SaturationEnvelope", "Saturation            %f\n", p->Saturation);
    LWSceneDumpLine(f, n, "GlowEffect            %d\n", p->GlowEffect);
    EnvelopeOr(ctx, f, n, p->GlowIntensityEnvelope, "GlowIntensityEnvelope", "GlowIntensity         %f\n", p->GlowIntensity);
    EnvelopeOr(ctx, f, n, p->GlowRadiusEnvelope, "GlowRadiusEnvelope", "GlowRadius            %f\n", p->GlowRadius);
    Plugins(ctx, f, n, p->pixelFilters);
    Plugins(ctx, f, n, p->imageFilters);
    End(f, level);
}

void LWSceneDumpIllumination(LWSc* ctx, const LWSceneIllumination* i, FILE* f, int level) {
    if (!i || !f) return;
    Begin(f, level, true, "Illuminate \n");
    const int n = level + 1;
    ColourEnvelopesOr(ctx, f, n, i->AmbientColorEnvelope, "AmbientColorEnvelope", "AmbientColor          %f %f %f\n", i->AmbientColor);
    EnvelopeOr(ctx, f, n, i->AmbientIntensityEnvelope, "AmbientIntensityEnvelope", "AmbientIntensity      %f\n", i->AmbientIntensity);
    EnvelopeOr(ctx, f, n, i->GlobalLightIntensityEnvelope, "GlobalLightIntensityEnvelope", "GlobalLightIntensity  %f\n",
               i->GlobalLightIntensity);
    EnvelopeOr(ctx, f, n, i->GlobalFlareIntensityEnvelope, "GlobalFlareIntensityEnvelope", "GlobalFlareIntensity  %f\n",
               i->GlobalFlareIntensity);
    LWSceneDumpLine(f, n, "RadiosityTolerance    %f\n", i->RadiosityTolerance);
    LWSceneDumpLine(f, n, "RadiosityMinSpacing   %f\n", i->RadiosityMinSpacing);
    EnvelopeOr(ctx, f, n, i->CausticIntensityEnvelope, "CausticIntensityEnvelope", "CausticIntensity      %f\n", i->CausticIntensity);
    LWSceneDumpLine(f, n, "EnableRadiosity       %d\n", i->EnableRadiosity);
    LWSceneDumpLine(f, n, "CacheRadiosity        %d\n", i->CacheRadiosity);
    LWSceneDumpLine(f, n, "RadiosityRays         %d\n", i->RadiosityRays);
    LWSceneDumpLine(f, n, "EnableCaustics        %d\n", i->EnableCaustics);
    LWSceneDumpLine(f, n, "CacheCaustics         %d\n", i->CacheCaustics);
    LWSceneDumpLine(f, n, "CausticAccuracy       %d\n", i->CausticAccuracy);
    LWSceneDumpLine(f, n, "CausticSoftness       %d\n", i->CausticSoftness);
    End(f, level);
}

void LWSceneDump(LWSc* ctx, FILE* f) {
    if (!f) return;
    LWSceneDumpLine(f, 0, "# LightWave 3D Scene Dump\n");
    LWSceneDumpLine(f, 0, "\n");
    LWSceneDumpLine(f, 0, "Scene \n{\n");
    LWSceneDumpLine(f, 1, "FileName               \"%s\"\n", ctx->fileName);
    LWSceneDumpLine(f, 1, "Version                %d\n", ctx->Version);
    LWSceneDumpLine(f, 1, "FirstFrame             %d\n", ctx->FirstFrame);
    LWSceneDumpLine(f, 1, "LastFrame              %d\n", ctx->LastFrame);
    LWSceneDumpLine(f, 1, "FrameStep              %d\n", ctx->FrameStep);
    LWSceneDumpLine(f, 1, "PreviewFirstFrame      %d\n", ctx->PreviewFirstFrame);
    LWSceneDumpLine(f, 1, "PreviewLastFrame       %d\n", ctx->PreviewLastFrame);
    LWSceneDumpLine(f, 1, "PreviewFrameStep       %d\n", ctx->PreviewFrameStep);
    LWSceneDumpLine(f, 1, "FramesPerSecond        %f\n", ctx->FramesPerSecond);
    LWSceneDumpLine(f, 1, "NumItems               %d\n", ctx->NumItems);
    LWSceneDumpLine(f, 1, "CurrentFrame           %d\n", ctx->CurrentFrame);
    LWSceneDumpLine(f, 1, "CurrentObject          %d\n", ctx->CurrentObject);
    LWSceneDumpLine(f, 1, "CurrentLight           %d\n", ctx->CurrentLight);
    LWSceneDumpLine(f, 1, "CurrentCamera          %d\n", ctx->CurrentCamera);
    const LWSceneOperations& o = ctx->ops;
    for (LWSceneItem* object = o.FirstItem(ctx, LW_SCENE_OBJECT, nullptr); object; object = o.NextItem(ctx, object)) {
        LWSceneDumpItem(ctx, object, f, 1);
        for (LWSceneItem* bone = o.FirstItem(ctx, LW_SCENE_BONE, object); bone; bone = o.NextItem(ctx, bone)) LWSceneDumpItem(ctx, bone, f, 1);
    }
    for (LWSceneItem* light = o.FirstItem(ctx, LW_SCENE_LIGHT, nullptr); light; light = o.NextItem(ctx, light)) LWSceneDumpItem(ctx, light, f, 1);
    for (LWSceneItem* camera = o.FirstItem(ctx, LW_SCENE_CAMERA, nullptr); camera; camera = o.NextItem(ctx, camera))
        LWSceneDumpItem(ctx, camera, f, 1);
    LWSceneDumpFog(ctx, o.GetFog(ctx), f, 1);
    LWSceneDumpBackdrop(ctx, o.GetBackdrop(ctx), f, 1);
    LWSceneDumpComposite(ctx, o.GetComposite(ctx), f, 1);
    LWSceneDumpProcessing(ctx, o.GetProcessing(ctx), f, 1);
    LWSceneDumpIllumination(ctx, o.GetIllumination(ctx), f, 1);
    Plugins(ctx, f, 1, ctx->plugins);
    LWSceneDumpLine(f, 0, "}\n");
    LWSceneDumpLine(f, 0, "\n");
}
