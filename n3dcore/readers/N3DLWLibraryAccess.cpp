/*
 * Wraps the LightWave library's calls for the code that builds core layers: it reads objects,
 * finds the files and loaded contexts behind a scene's object names, and turns item vectors and
 * rotations into core matrices and node poses. Nothing is kept between calls except in an
 * LWLoadedObjects, which the caller holds and which only borrows the contexts it lists.
 */
#include "n3dcore/readers/N3DLWLibraryAccess.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "lightwave/LWObjectContext.h"
#include "lightwave/LWSceneContext.h"
#include "lightwave/LWScenePath.h"
#include "n3dcore/N3DCommonOperator.h"
#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

LWObjectContext* ReadLWObjectWithLibrary(const LWReadSettings* settings, const char* path) {
    LWObjectContext* context = LWObjectContextCreate(0);
    if (!context) return nullptr;
    LWReadSettings defaults;
    std::memset(&defaults, 0, sizeof defaults);
    defaults.uvChannelA = 1;
    defaults.uvChannelB = 1;
    if (!settings) settings = &defaults;
    if (path && context->ops.ObjectRead) {
        // A result of 0 counts as success. The second format code is tried on the same context,
        // which is destroyed only when both attempts fail.
        if (context->ops.ObjectRead(context, path, 2, settings) == 0) return context;
        if (context->ops.ObjectRead(context, path, 1, settings) == 0) return context;
    }
    LWObjectContextDestroy(&context);
    return nullptr;
}

bool ResolveLWScenePath(LWSceneContext* scene, const char* name, N3DString& out) {
    if (!GetCommonOperator() || !scene || !name || !*name) return false;
    char root[LW_PATH_SIZE];
    LWSceneRoot(scene->fileName, scene->settings ? scene->settings->searchFolder : nullptr, root, sizeof root);
    // The library's own rule for the objects a scene opens: a relative name inside the root first, an
    // absolute one as it stands, and only a plain file that lies inside the root.
    char opened[LW_PATH_SIZE];
    FILE* file = LWSceneOpenObjectFile(root, name, opened, sizeof opened);
    if (!file) return false;
    // Only the resolved name is wanted here, so the file is closed again and the reader opens it
    // by that name.
    std::fclose(file);
    out = N3DString(std::string(opened));
    return true;
}

LWObjectContext* FindLoadedLWObject(LWSceneContext* scene, const char* name) {
    if (!scene || !name) return nullptr;
    for (LWSceneItem* item = scene->ops.FirstItem(scene, LW_SCENE_OBJECT, nullptr); item;
         item = scene->ops.NextItem(scene, item)) {
        if (item->kind != LW_SCENE_OBJECT) continue;
        auto* object = static_cast<LWSceneObject*>(item->record);
        if (object && object->object && std::strcmp(object->FileName, name) == 0) return object->object;
    }
    return nullptr;
}

LWLoadedObjects::LWLoadedObjects(LWSceneContext* scene) {
    if (!scene) return;
    for (LWSceneItem* item = scene->ops.FirstItem(scene, LW_SCENE_OBJECT, nullptr); item;
         item = scene->ops.NextItem(scene, item)) {
        if (item->kind != LW_SCENE_OBJECT) continue;
        const auto* object = static_cast<const LWSceneObject*>(item->record);
        if (object) Add(object->FileName, object->object);
    }
}

LWObjectContext* LWLoadedObjects::Find(const char* name) const {
    if (!name) return nullptr;
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

void LWLoadedObjects::Add(const char* name, LWObjectContext* object) {
    // emplace does nothing for a name already present, which matches FindLoadedLWObject stopping
    // at its first hit.
    if (name && object) m_byName.emplace(name, object);
}

Imath::M44f LWRotationMatrix(double heading, double pitch, double bank) {
    // Negating z, as the core frame does, reverses turns about x and y but not about z, hence the
    // signs. A heading of pi/2 alone takes the point (0, 0, 1) to (-1, 0, 0).
    const float h = float(-heading), p = float(-pitch), b = float(bank);
    Imath::M44f z, x, y;
    z[0][0] = std::cos(b), z[0][1] = std::sin(b), z[1][0] = -std::sin(b), z[1][1] = std::cos(b);
    x[1][1] = std::cos(p), x[1][2] = std::sin(p), x[2][1] = -std::sin(p), x[2][2] = std::cos(p);
    y[0][0] = std::cos(h), y[0][2] = -std::sin(h), y[2][0] = std::sin(h), y[2][2] = std::cos(h);
    return z * x * y;
}

void PoseNodeFromMatrix(N3DNode* node, const Imath::M44f& matrix) {
    if (!node || !node->SetFromMatrix44(matrix)) return;
    node->SetInitialTranslation(node->trans);
    node->SetInitialRotation(node->rotquat);
    node->SetInitialScale(node->scale);
}

bool IsNotFinite(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Infinity and NaN have all eleven exponent bits set; 1.0 has 0x3FF there and passes as
    // finite.
    return ((bits >> 52) & 0x7FF) == 0x7FF;
}

bool GetLWChannelVector(LWSceneContext* scene, LWSceneItem* item, int32_t group, double out[3]) {
    const double rest = group == 6 ? 1.0 : 0.0;
    out[0] = out[1] = out[2] = rest;
    if (!scene || !item) return false;
    const auto finite = [](const double v[3]) { return !IsNotFinite(v[0]) && !IsNotFinite(v[1]) && !IsNotFinite(v[2]); };
    double v[3] = {rest, rest, rest};
    scene->ops.GetItemVector(scene, item, group, 0.0, v);
    if (finite(v)) {
        std::memcpy(out, v, sizeof v);
        return true;
    }
    // Frame over rate gives seconds: frame 60 at 30 frames a second is time 2.0. A rate of zero or
    // less repeats time 0 instead of dividing by it.
    const double frameTime = scene->FramesPerSecond > 0 ? scene->CurrentFrame / scene->FramesPerSecond : 0.0;
    v[0] = v[1] = v[2] = rest;
    scene->ops.GetItemVector(scene, item, group, frameTime, v);
    if (finite(v)) {
        std::memcpy(out, v, sizeof v);
        return true;
    }
    // out still holds the neutral values set at the top, because v is copied only after it passes
    // the test.
    return false;
}

} // namespace N3DCore
