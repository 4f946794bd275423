/*
 * Starts each array holder on the shared data of an empty array, because the getters dereference
 * their holder unchecked; a new record therefore reads as having no elements.
 */
#include "velkor/core/VKDPreset3DItem.h"

namespace Velkor {

VKDPresetVertexArray::VKDPresetVertexArray()
    : m_positions(GetSharedData(VKDVec3fVector())),
      m_normals(GetSharedData(VKDVec3fVector())),
      m_uvs(GetSharedData(VKDVec2fVector())),
      m_nextLinks(GetSharedData(VKDIndexVector())) {}

VKDPresetFaceArray::VKDPresetFaceArray()
    : m_faces(GetSharedData(VKDFaceVector())), m_materialIndex(GetSharedData(VKDIndexVector())) {}

VKDPresetSkin::VKDPresetSkin() : m_weights(GetSharedData(VKDWeightMap())) {}

} // namespace Velkor
