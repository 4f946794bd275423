// Item positions, rotations, scales and pivots of a scene at a time, and the rest points of bones.
#include <cmath>
#include <cstring>

#include "lightwave/LWSceneContext.h"

namespace {

// What a component is when its item has no channel (or, in version 1, no motion) for it.
double Rest(int32_t vector) { return vector == LW_SCENE_SCALE ? 1.0 : 0.0; }

int32_t FirstChannel(int32_t vector) {
    switch (vector) {
    case LW_SCENE_POSITION: return 0;
    case LW_SCENE_ROTATION: return 3;
    case LW_SCENE_SCALE: return 6;
    default: return -1;
    }
}

void Multiply(LWMatrix4& m, const LWMatrix4& r) {
    LWMatrix4 p;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += m.m[i][k] * r.m[k][j];
            p.m[i][j] = s;
        }
    m = p;
}

void Translate(LWMatrix4& m, double x, double y, double z) {
    LWMatrix4 t;
    LWMatrixIdentity(&t);
    t.m[3][0] = x, t.m[3][1] = y, t.m[3][2] = z;
    Multiply(m, t);
}

// Row-vector rotations about x (a = 0), y (1) or z (2).
void Rotate(LWMatrix4& m, int axis, double angle) {
    LWMatrix4 r;
    LWMatrixIdentity(&r);
    const double c = std::cos(angle), s = std::sin(angle);
    const int i = axis == 0 ? 1 : axis == 1 ? 2 : 0;
    const int j = axis == 0 ? 2 : axis == 1 ? 0 : 1;
    // x: m11 c, m12 s, m21 -s, m22 c; y: m22 c, m20 s, m02 -s, m00 c; z: m00 c, m01 s, m10 -s, m11 c.
    r.m[i][i] = c, r.m[i][j] = s, r.m[j][i] = -s, r.m[j][j] = c;
    Multiply(m, r);
}

} // namespace

void LWSceneGetItemVector(LWSc* ctx, LWSceneItem* item, int32_t vector, double time, double out[3]) {
    if (!item || !out) return;
    if (vector == LW_SCENE_PIVOT_POSITION) {
        memcpy(out, item->PivotPosition, sizeof item->PivotPosition);
        return;
    }
    if (vector == LW_SCENE_PIVOT_ROTATION) {
        memcpy(out, item->PivotRotation, sizeof item->PivotRotation);
        return;
    }
    const int32_t first = FirstChannel(vector);
    if (first < 0 || (ctx->Version != 1 && ctx->Version != 3)) return;
    if (ctx->Version == 1 && item->motion) {
        ctx->ops.EvaluateMotion(ctx, item->motion, vector, time * ctx->FramesPerSecond, out);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        LWSceneEnvelope* e = ctx->ops.ChannelOf(ctx, item, first + i);
        if (e)
            ctx->ops.EvaluateEnvelope(ctx, e, time, &out[i]);
        else
            out[i] = Rest(vector);
    }
}

void LWSceneSetItemVector(LWSc* ctx, LWSceneItem* item, int32_t vector, double time, double x, double y, double z) {
    if (!item) return;
    const double v[3] = {x, y, z};
    if (vector == LW_SCENE_PIVOT_POSITION) {
        memcpy(item->PivotPosition, v, sizeof v);
        return;
    }
    if (vector == LW_SCENE_PIVOT_ROTATION) {
        memcpy(item->PivotRotation, v, sizeof v);
        return;
    }
    const int32_t first = FirstChannel(vector);
    if (first < 0) return;
    for (int i = 0; i < 3; ++i) {
        LWSceneEnvelope* e = ctx->ops.ChannelOf(ctx, item, first + i);
        if (!e) {
            // A channel the item lacks starts empty, so that the value set is its only key.
            if (!(e = LWSceneEnvelopeNew(0))) return;
            e->channel = first + i;
            e->next = item->channels;
            item->channels = e;
        }
        if (LWSceneKey* k = ctx->ops.KeyAtTime(ctx, e, time)) k->value = v[i];
    }
}

void LWScene::BoneRestMatrix(LWSc* ctx, LWSceneItem* item, LWMatrix4* out) {
    LWMatrixIdentity(out);
    // A parent chain is at most as long as the item list, even when the file makes it a loop.
    int32_t steps = ctx->NumItems + 1;
    for (LWSceneItem* bone = item; bone && bone->kind == LW_SCENE_BONE && steps-- > 0; bone = ctx->ops.ParentOf(ctx, bone)) {
        const LWSceneBone* b = ctx->ops.BoneOf(ctx, bone);
        if (!b) break;
        double pivot[3] = {0, 0, 0}, pivotRotation[3] = {0, 0, 0};
        ctx->ops.GetItemVector(ctx, bone, LW_SCENE_PIVOT_POSITION, 0, pivot);
        ctx->ops.GetItemVector(ctx, bone, LW_SCENE_PIVOT_ROTATION, 0, pivotRotation);
        Translate(*out, -pivot[0], -pivot[1], -pivot[2]);
        Rotate(*out, 2, b->BoneRestDirection[2]);
        Rotate(*out, 0, b->BoneRestDirection[1]);
        Rotate(*out, 1, b->BoneRestDirection[0]);
        Rotate(*out, 2, pivotRotation[2]);
        Rotate(*out, 0, pivotRotation[1]);
        Rotate(*out, 1, pivotRotation[0]);
        Translate(*out, b->BoneRestPosition[0], b->BoneRestPosition[1], b->BoneRestPosition[2]);
    }
}

void LWScene::BoneRestPoints(LWSc* ctx, LWSceneItem* item) {
    LWSceneBone* b = ctx->ops.BoneOf(ctx, item);
    if (!b) return;
    LWMatrix4 m;
    LWScene::BoneRestMatrix(ctx, item, &m);
    const double origin[3] = {0, 0, 0}, tip[3] = {0, 0, b->BoneRestLength};
    LWMatrixTransformPoint(&m, origin, b->BoneRestStart);
    LWMatrixTransformPoint(&m, tip, b->BoneRestEnd);
}

void LWSceneComputeBoneRest(LWSc* ctx) {
    for (LWSceneItem* object = ctx->ops.FirstItem(ctx, LW_SCENE_OBJECT, nullptr); object; object = ctx->ops.NextItem(ctx, object))
        for (LWSceneItem* bone = ctx->ops.FirstItem(ctx, LW_SCENE_BONE, object); bone; bone = ctx->ops.NextItem(ctx, bone))
            LWScene::BoneRestPoints(ctx, bone);
}
