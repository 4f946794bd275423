#pragma once
// The 3D core's access to the LightWave file library: objects read into library contexts, the files of
// objects a scene names, objects another item already loaded, and item vectors with a fall-back time.
#include <cstdint>
#include <string>
#include <unordered_map>

#include <Imath/ImathMatrix.h>

#include "n3dcore/N3DString.h"

struct LWObjectContext;
struct LWReadSettings;
struct LWSceneContext;
struct LWSceneItem;

namespace N3DCore {

class N3DNode;

// Format code 2, then 1; null when neither reads. Without settings, all zero except the two UV channel
// numbers 1 and 1.
LWObjectContext* ReadLWObjectWithLibrary(const LWReadSettings* settings, const char* path);
// The file of an object the scene names: a plain file inside the scene's root (its search folder, else its
// own folder), looked for there first and then as the name stands. False, out untouched, otherwise.
bool ResolveLWScenePath(LWSceneContext* scene, const char* name, N3DString& out);
// The loaded object of the first object item that names the file byte for byte and has one.
LWObjectContext* FindLoadedLWObject(LWSceneContext* scene, const char* name);
// What FindLoadedLWObject answers, for a load that asks it item by item: the objects already loaded by file
// name, and those the load adds, each name keeping the first.
class LWLoadedObjects {
public:
    explicit LWLoadedObjects(LWSceneContext* scene);
    LWObjectContext* Find(const char* name) const;
    void Add(const char* name, LWObjectContext* object);

private:
    std::unordered_map<std::string, LWObjectContext*> m_byName;
};
// out = the item's vector of the group (the library's vector kinds; 6 scale) at time 0, else at the
// scene's current frame; (1, 1, 1) for scale and (0, 0, 0) otherwise when neither is finite.
bool GetLWChannelVector(LWSceneContext* scene, LWSceneItem* item, int32_t group, double out[3]);
// The row-vector form of a LightWave rotation in the core's frame: a point turned by the bank about z,
// then by -pitch about x, then by -heading about y (radians).
Imath::M44f LWRotationMatrix(double heading, double pitch, double bank);
// The node's pose from the matrix (translation, rotation, scale), which becomes its initial pose too;
// nothing changes when the matrix does not decompose.
void PoseNodeFromMatrix(N3DNode* node, const Imath::M44f& matrix);
// Infinite or not a number.
bool IsNotFinite(double value);

} // namespace N3DCore
