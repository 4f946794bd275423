#pragma once
// The 3D core's reader of Wavefront OBJ files and their MTL material libraries: one mesh with its node and
// materials. Lines are read as a classic-locale string stream reads them, whatever locale is set.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <Imath/ImathVec.h>

#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/N3DString.h"

namespace N3DCore {

class N3DObjectLayer;

struct N3DModelScaleSettings {
    float scale = 1.0f;
    float smoothingAngle = 59.5f;
};

// One line read the way a classic-locale string stream reads words and numbers: white space is skipped
// before each item, a failed read fails every later one, and the end flag is set when a read reaches the
// end of the line.
class N3DOBJLineStream {
public:
    explicit N3DOBJLineStream(std::string_view line) : m_text(line) {}

    bool ReadWord(std::string_view& word);
    bool ReadDouble(double& value);
    bool ReadFloat(float& value);
    bool ReadInt(int32_t& value);
    bool eof() const { return m_eof; }
    bool fail() const { return m_fail; }

private:
    bool SkipSpace();
    // The characters a stream's number extraction takes; false when it takes none.
    std::string_view TakeFloatText();
    std::string_view TakeIntegerText();

    std::string_view m_text;
    size_t m_pos = 0;
    bool m_eof = false;
    bool m_fail = false;
};

class N3DOBJReader {
public:
    explicit N3DOBJReader(const N3DString& objPath) : path(objPath) {}

    bool ReadMaterialLibrary(N3DOBJLineStream& line);
    bool ReadUseMaterial(N3DOBJLineStream& line);
    bool ReadFace(N3DOBJLineStream& line);

    N3DString path;
    std::vector<Imath::V3f> positions;
    std::vector<Imath::V3f> normals;
    std::vector<Imath::V3f> texCoords;
    N3DString materialLibraryName;
    std::map<std::string, std::vector<int32_t>> materialTriangles;
    // Zero-based positions, texture coordinates and normals of each corner.
    std::vector<int32_t> cornerIndices[3];
    std::vector<int32_t>* currentTriangles = nullptr;

private:
    std::vector<std::vector<int32_t>> m_corners;
};

class N3DMTLReader {
public:
    N3DMTLReader() = default;
    N3DMTLReader(const N3DMTLReader&) = delete;
    N3DMTLReader& operator=(const N3DMTLReader&) = delete;

    bool ReadNewMaterial(N3DOBJLineStream& line);
    bool ReadAmbient(N3DOBJLineStream& line);
    bool ReadDiffuse(N3DOBJLineStream& line);
    bool ReadSpecular(N3DOBJLineStream& line);
    bool ReadEmissive(N3DOBJLineStream& line);
    bool ReadShininess(N3DOBJLineStream& line);
    bool ReadIllumination(N3DOBJLineStream& line);
    bool ReadDiffuseMap(N3DOBJLineStream& line);

    std::map<std::string, N3DMaterial> materials;
    N3DMaterial* current = nullptr;
    int32_t illumination = 2;

private:
    bool ReadColor(N3DOBJLineStream& line, N3DMaterial::EColor which);
};

// A new layer with one mesh, or null for anything that is not a usable OBJ file.
N3DObjectLayer* LoadOBJFile(const N3DString& path, const N3DModelScaleSettings* settings);
bool ParseOBJStream(N3DOBJReader& reader, const std::string& line);
// Values of one face corner split at "/": an empty piece is 1; false when a piece is no integer.
bool ParseOBJFaceIndices(std::string_view corner, std::vector<int32_t>& values);
bool ReadOBJVector(N3DOBJLineStream& line, std::vector<Imath::V3f>& list);
bool ReadOBJTexCoord(N3DOBJLineStream& line, std::vector<Imath::V3f>& list);
bool BuildOBJMesh(const N3DModelScaleSettings& settings, N3DOBJReader& reader, N3DObjectLayer* layer);
N3DString ResolveMaterialLibraryPath(const N3DString& objPath, const N3DString& libraryName);
bool LoadMTLFile(const N3DString& path, N3DMTLReader& reader);
bool ParseMTLStream(N3DMTLReader& reader, const std::string& line);

} // namespace N3DCore
