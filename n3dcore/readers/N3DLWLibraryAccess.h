#pragma once
// The 3D core's access to the LightWave file library: objects read into library contexts, the files of
// objects a scene names, objects another item already loaded, and item vectors with a fall-back time.
#include <cstdint>

#include "n3dcore/N3DString.h"

struct LWObjectContext;
struct LWReadSettings;
struct LWSceneContext;
struct LWSceneItem;

namespace N3DCore {

// Format code 2, then 1; null when neither reads. Without settings, all zero except the two UV channel
// numbers 1 and 1.
LWObjectContext* ReadLWObjectWithLibrary(const LWReadSettings* settings, const char* path);
// The file of an object the scene names: a plain file inside the scene's root (its search folder, else its
// own folder), looked for there first and then as the name stands. False, out untouched, otherwise.
bool ResolveLWScenePath(LWSceneContext* scene, const char* name, N3DString& out);
// The loaded object of the first object item that names the file byte for byte and has one.
LWObjectContext* FindLoadedLWObject(LWSceneContext* scene, const char* name);
// out = the item's vector of the group (the library's vector kinds; 6 scale) at time 0, else at the
// scene's current frame; (1, 1, 1) for scale and (0, 0, 0) otherwise when neither is finite.
bool GetLWChannelVector(LWSceneContext* scene, LWSceneItem* item, int32_t group, double out[3]);
// Infinite or not a number.
bool IsNotFinite(double value);

} // namespace N3DCore
