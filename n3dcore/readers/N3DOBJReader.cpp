/*
 * Turns the text of an OBJ file into a layer with one mesh, and its MTL library into that mesh's
 * materials. Each line goes through its own line stream to a keyword handler, which appends to the
 * reader's lists; faces are split into triangles on the way, and each triangle is noted under the
 * material in use. Once the whole file is read, the indices are checked against the lists and the
 * mesh is built, then materials are attached and the layer is finalized. A handler that returns
 * false ends the reading of its file: for the OBJ this means no layer, for the library just a
 * default material.
 */
#include "n3dcore/readers/N3DOBJReader.h"

#include <charconv>
#include <locale>
#include <memory>
#include <sstream>

#include "framework/foundation/ZTFilePath.h"
#include "n3dcore/N3DCommonOperator.h"
#include "n3dcore/readers/N3DInputFileStream.h"
#include "n3dcore/readers/N3DLayerFinalize.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/mesh/N3DObjectLayer.h"

namespace N3DCore {

using Imath::V3f;

namespace {

// Written out instead of calling the C library's test, whose answer depends on the locale set.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text a classic-locale stream accumulated, converted as the stream converts it. from_chars rounds as
// strtod does; it takes no "+", and ranges it reports are settled by the stream itself.
template <class T>
bool ConvertNumber(std::string_view text, T& value) {
    // At most one sign reaches this point, so dropping a "+" cannot uncover a second one.
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    T v{};
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // The whole text has to be used up: "1e" converts as 1 but leaves the "e", and so counts as a
    // failure.
    if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) {
        value = v;
        return true;
    }
    // Just range errors go on to the slower stream. It rejects 99999999999 for a 32-bit integer
    // and 1e400 for a double.
    if (r.ec != std::errc::result_out_of_range) return false;
    std::istringstream stream{std::string(text)};
    stream.imbue(std::locale::classic());
    stream >> v;
    if (stream.fail()) return false;
    value = v;
    return true;
}


} // namespace

// Finding nothing but white space sets the fail flag as well as the end flag, so a missing item
// and a malformed one look the same to the caller.
bool N3DOBJLineStream::SkipSpace() {
    if (m_fail) return false;
    while (m_pos < m_text.size() && IsSpace(m_text[m_pos])) ++m_pos;
    if (m_pos == m_text.size()) {
        m_eof = m_fail = true;
        return false;
    }
    return true;
}

bool N3DOBJLineStream::ReadWord(std::string_view& word) {
    if (!SkipSpace()) return false;
    const size_t start = m_pos;
    while (m_pos < m_text.size() && !IsSpace(m_text[m_pos])) ++m_pos;
    // A word that touches the end of the line sets the end flag though the read succeeds. The line
    // parsers use this to spot a keyword with nothing behind it.
    if (m_pos == m_text.size()) m_eof = true;
    word = m_text.substr(start, m_pos - start);
    return true;
}

// Takes the longest run that can still be a number and leaves the rest for the next read: "1.2.3"
// gives "1.2", then ".3". An exponent needs a digit before it and allows no decimal point after
// it. Words such as "nan" yield an empty text, which then fails to convert.
std::string_view N3DOBJLineStream::TakeFloatText() {
    const size_t start = m_pos, n = m_text.size();
    bool mantissa = false, decimal = false, exponent = false;
    if (m_pos < n && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) ++m_pos;
    while (m_pos < n) {
        const char c = m_text[m_pos];
        if (IsDigit(c)) {
            mantissa = true;
            ++m_pos;
        } else if (c == '.' && !decimal && !exponent) {
            decimal = true;
            ++m_pos;
        } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
            exponent = true;
            ++m_pos;
            if (m_pos < n && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) ++m_pos;
        } else {
            break;
        }
    }
    if (m_pos == n) m_eof = true;
    return m_text.substr(start, m_pos - start);
}

std::string_view N3DOBJLineStream::TakeIntegerText() {
    const size_t start = m_pos, n = m_text.size();
    if (m_pos < n && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) ++m_pos;
    while (m_pos < n && IsDigit(m_text[m_pos])) ++m_pos;
    if (m_pos == n) m_eof = true;
    return m_text.substr(start, m_pos - start);
}

bool N3DOBJLineStream::ReadDouble(double& value) {
    if (!SkipSpace()) return false;
    // On failure the value keeps what the caller put there, while the characters taken stay
    // consumed.
    if (!ConvertNumber(TakeFloatText(), value)) m_fail = true;
    return !m_fail;
}

bool N3DOBJLineStream::ReadFloat(float& value) {
    if (!SkipSpace()) return false;
    if (!ConvertNumber(TakeFloatText(), value)) m_fail = true;
    return !m_fail;
}

bool N3DOBJLineStream::ReadInt(int32_t& value) {
    if (!SkipSpace()) return false;
    if (!ConvertNumber(TakeIntegerText(), value)) m_fail = true;
    return !m_fail;
}

// Nothing is appended unless all three numbers are read, so a bad line cannot shift the numbering
// of later entries. Further numbers on the line are ignored.
bool ReadOBJVector(N3DOBJLineStream& line, std::vector<V3f>& list) {
    double x = 0.0, y = 0.0, z = 0.0;
    if (!line.ReadDouble(x) || !line.ReadDouble(y) || !line.ReadDouble(z)) return false;
    list.emplace_back(float(x), float(y), float(z));
    return true;
}

bool ReadOBJTexCoord(N3DOBJLineStream& line, std::vector<V3f>& list) {
    double u = 0.0, v = 0.0, w = 0.0;
    if (!line.ReadDouble(u) || !line.ReadDouble(v)) return false;
    // The third coordinate is optional: "vt 0.5 0.25" stores (0.5, 0.25, 0).
    if (!line.ReadDouble(w)) w = 0.0;
    list.emplace_back(float(u), float(v), float(w));
    return true;
}

// The number of values tells the caller which parts the corner has: "7" gives {7}, "7/2" gives {7,
// 2} and "7//3" gives {7, 1, 3}. They are still the file's numbers, counted from 1.
bool ParseOBJFaceIndices(std::string_view corner, std::vector<int32_t>& values) {
    values.clear();
    size_t start = 0;
    for (;;) {
        const size_t slash = corner.find('/', start);
        const std::string_view piece = corner.substr(start, slash == std::string_view::npos ? corner.npos : slash - start);
        int32_t value = 1;
        if (!piece.empty()) {
            N3DOBJLineStream number(piece);
            if (!number.ReadInt(value)) return false;
        }
        values.push_back(value);
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

namespace {

// The next word as a name; false for none, or for one holding a zero byte, which is no name.
bool ReadName(N3DOBJLineStream& line, std::string_view& word) {
    return line.ReadWord(word) && word.find('\0') == std::string_view::npos;
}

} // namespace

bool N3DOBJReader::ReadMaterialLibrary(N3DOBJLineStream& line) {
    std::string_view word;
    if (!ReadName(line, word)) return false;
    materialLibraryName.Append(N3DString(std::string(word)));
    return true;
}

bool N3DOBJReader::ReadUseMaterial(N3DOBJLineStream& line) {
    std::string_view word;
    if (!ReadName(line, word)) return false;
    // Naming a material again continues its earlier triangle list. The pointer stays valid as
    // further names are added, because a std::map does not move its elements.
    currentTriangles = &materialTriangles[std::string(word)];
    return true;
}

bool N3DOBJReader::ReadFace(N3DOBJLineStream& line) {
    size_t count = 0;
    std::string_view word;
    while (line.ReadWord(word)) {
        // The corner lists are kept from face to face to reuse their memory, so entries from count
        // upward may be left over from a larger face and must not be read.
        if (m_corners.size() <= count) m_corners.emplace_back();
        if (!ParseOBJFaceIndices(word, m_corners[count])) return false;
        ++count;
        if (line.eof()) break;
    }
    // One or two corners make no triangle; such a face is passed over without failing the file.
    if (count < 3) return true;
    const std::vector<int32_t>& first = m_corners[0];
    // Splits the polygon into a fan around its first corner: five corners give (0,1,2), (0,2,3)
    // and (0,3,4). This keeps the winding and suits convex faces.
    for (size_t i = 2; i < count; ++i) {
        const std::vector<int32_t>& b = m_corners[i - 1];
        const std::vector<int32_t>& c = m_corners[i];
        // The corners of one face must have the same number of parts, or the index lists would
        // fall out of step with each other.
        if (b.size() != first.size() || c.size() != first.size()) return false;
        const size_t used = std::min<size_t>(first.size(), 3);
        // Numbers of the file count from 1; what is not above 0 names nothing.
        for (size_t j = 0; j < used; ++j) {
            for (const int32_t v : {first[j], b[j], c[j]}) cornerIndices[j].push_back(v > 0 ? v - 1 : -1);
        }
        // The three corners are already appended, so the size divided by 3, less one, is this
        // triangle's index: 0 after the first. Triangles before the first "usemtl" are listed
        // under no material.
        if (currentTriangles) currentTriangles->push_back(int32_t(cornerIndices[0].size() / 3) - 1);
    }
    return true;
}

bool ParseOBJStream(N3DOBJReader& reader, const std::string& text) {
    N3DOBJLineStream line(text);
    std::string_view keyword;
    // Blank lines and lone keywords are skipped, not treated as errors. After this test the
    // keyword has at least one character, which the next line relies on.
    if (!line.ReadWord(keyword) || line.eof()) return true;
    if (keyword[0] == '#') return true;
    if (keyword == "v") return ReadOBJVector(line, reader.positions);
    if (keyword == "vn") return ReadOBJVector(line, reader.normals);
    if (keyword == "vt") return ReadOBJTexCoord(line, reader.texCoords);
    if (keyword == "f") return reader.ReadFace(line);
    if (keyword == "mtllib") return reader.ReadMaterialLibrary(line);
    if (keyword == "usemtl") return reader.ReadUseMaterial(line);
    // Keywords not handled here, such as groups and smoothing, are ignored so that they don't
    // reject the file.
    return true;
}

bool N3DMTLReader::ReadNewMaterial(N3DOBJLineStream& line) {
    std::string_view word;
    if (!ReadName(line, word)) return false;
    const std::string name(word);
    // A repeated name reopens the material already stored, with the values it has. The
    // illumination model belongs to the current material and so starts again at 2.
    current = &materials[name];
    current->name = N3DString(name);
    illumination = 2;
    return true;
}

bool N3DMTLReader::ReadColor(N3DOBJLineStream& line, N3DMaterial::EColor which) {
    // A property line before the first "newmtl" has no material to go to and fails the library.
    if (!current) return false;
    // What was read before a failing value stays.
    N3DColorRGB& color = current->colors[which];
    return line.ReadFloat(color.r) && line.ReadFloat(color.g) && line.ReadFloat(color.b);
}

bool N3DMTLReader::ReadAmbient(N3DOBJLineStream& line) { return ReadColor(line, N3DMaterial::kAmbient); }
bool N3DMTLReader::ReadDiffuse(N3DOBJLineStream& line) { return ReadColor(line, N3DMaterial::kDiffuse); }
bool N3DMTLReader::ReadEmissive(N3DOBJLineStream& line) { return ReadColor(line, N3DMaterial::kEmission); }

bool N3DMTLReader::ReadSpecular(N3DOBJLineStream& line) {
    if (!ReadColor(line, N3DMaterial::kSpecular)) return false;
    // Model 1 has no highlight. This test and the one in ReadIllumination together make the result
    // the same whether "Ks" or "illum 1" comes first.
    if (illumination == 1) current->colors[N3DMaterial::kSpecular] = {0.0f, 0.0f, 0.0f};
    return true;
}

bool N3DMTLReader::ReadShininess(N3DOBJLineStream& line) {
    return current && line.ReadFloat(current->shininess);
}

bool N3DMTLReader::ReadIllumination(N3DOBJLineStream& line) {
    if (!current || !line.ReadInt(illumination)) return false;
    if (illumination == 1) current->colors[N3DMaterial::kSpecular] = {0.0f, 0.0f, 0.0f};
    return true;
}

bool N3DMTLReader::ReadDiffuseMap(N3DOBJLineStream& line) {
    std::string_view word;
    if (!current || !ReadName(line, word)) return false;
    N3DTextureInfo& slot = current->slots[0];
    slot.fileName = N3DString(std::string(word));
    slot.fileNameAsRead = slot.fileName;
    slot.inUse = 1;
    slot.kind = 1;
    return true;
}

bool ParseMTLStream(N3DMTLReader& reader, const std::string& text) {
    N3DOBJLineStream line(text);
    std::string_view keyword;
    if (!line.ReadWord(keyword) || line.eof()) return true;
    if (keyword[0] == '#') return true;
    if (keyword == "newmtl") return reader.ReadNewMaterial(line);
    if (keyword == "Ka") return reader.ReadAmbient(line);
    if (keyword == "Kd") return reader.ReadDiffuse(line);
    if (keyword == "Ks") return reader.ReadSpecular(line);
    if (keyword == "Ke") return reader.ReadEmissive(line);
    if (keyword == "Ns") return reader.ReadShininess(line);
    if (keyword == "illum") return reader.ReadIllumination(line);
    if (keyword == "map_Kd") return reader.ReadDiffuseMap(line);
    return true;
}

bool LoadMTLFile(const N3DString& path, N3DMTLReader& reader) {
    N3DInputFileStream file;
    OpenInputFileStream(file, path.GetString());
    if (file.fail()) return false;
    std::string line;
    // Materials read before a bad line stay in the reader, but the false result makes LoadOBJFile
    // leave them unused.
    while (ReadTextLine(file, line)) {
        if (!ParseMTLStream(reader, line)) return false;
    }
    return true;
}

N3DString ResolveMaterialLibraryPath(const N3DString& objPath, const N3DString& libraryName) {
    return N3DString(GetCommonOperator()->ResolveReferencedPath(objPath.GetString(), libraryName.GetString()));
}

bool BuildOBJMesh(const N3DModelScaleSettings& settings, N3DOBJReader& reader, N3DObjectLayer* layer) {
    const std::vector<int32_t>& corners = reader.cornerIndices[0];
    if (corners.empty() || corners.size() % 3 != 0) return false;
    for (const int32_t v : corners) {
        // The unsigned comparison also catches the -1 that ReadFace stores for numbers not above
        // 0, since it becomes 4294967295.
        if (uint32_t(v) >= reader.positions.size()) return false;
    }
    auto mesh = std::make_unique<N3DMesh>();
    mesh->positions = reader.positions;
    mesh->indices = corners;
    // Per-corner values from the file, when every corner names one that exists.
    const auto perCorner = [&](const std::vector<V3f>& values, const std::vector<int32_t>& index,
                               std::vector<V3f>& out, int32_t& mode) {
        // Values are dropped, without an error, when the file has none or when just some faces
        // name them. With one triangle written "1/1 2/2 3/3" and another "1 2 3", there are 6
        // corners but 3 texture indices, so the mesh gets no texture coordinates.
        if (values.empty() || index.size() != corners.size()) return true;
        out.resize(index.size());
        for (size_t k = 0; k < index.size(); ++k) {
            // Once each corner has an index, one that is out of range fails the whole mesh.
            if (uint32_t(index[k]) >= values.size()) return false;
            out[k] = values[size_t(index[k])];
        }
        // Marks the list as holding one value per corner instead of one per point.
        mode = 0;
        return true;
    };
    if (!perCorner(reader.texCoords, reader.cornerIndices[1], mesh->texCoords, mesh->texCoordsPerVertex)) return false;
    if (!perCorner(reader.normals, reader.cornerIndices[2], mesh->normals, mesh->normalsPerVertex)) return false;
    mesh->BuildNormals(false, settings.smoothingAngle);
    // The unique pointer gives up the mesh as it goes to the layer; until here an early return or
    // an exception deletes it.
    N3DMesh* raw = mesh.release();
    N3DNode* node = layer->AddMeshNode(raw);
    if (node) node->SetName(N3DString("objfile"));
    raw->AssignDominantNodes();
    return true;
}

N3DObjectLayer* LoadOBJFile(const N3DString& path, const N3DModelScaleSettings* settings) {
    if (!settings) return nullptr;
    try {
        if (!Zantor::PathExists(path.GetString())) return nullptr;
        N3DOBJReader reader(path);
        {
            N3DInputFileStream file;
            OpenInputFileStream(file, path.GetString());
            if (file.fail()) return nullptr;
            std::string line;
            while (ReadTextLine(file, line)) {
                // A single malformed line rejects the file. The enclosing block closes it before
                // the mesh is built.
                if (!ParseOBJStream(reader, line)) return nullptr;
            }
        }
        auto layer = std::make_unique<N3DObjectLayer>();
        layer->sourcePath = path;
        if (!BuildOBJMesh(*settings, reader, layer.get())) return nullptr;
        N3DMesh* mesh = layer->GetMesh(0);
        layer->materialLibraryName = reader.materialLibraryName;
        // A name longer than any path the file calls take names no file; resolving it only costs time.
        constexpr int32_t kLongestPath = 32767;
        if (!reader.materialLibraryName.IsEmpty() && reader.materialLibraryName.GetLength() <= kLongestPath) {
            const N3DString resolved = ResolveMaterialLibraryPath(path, reader.materialLibraryName);
            N3DMTLReader library;
            // A library that is missing or fails to parse does not fail the load; the mesh then
            // gets the default material further down.
            if (LoadMTLFile(resolved, library)) {
                layer->existingTexturePaths.push_back(resolved);
                // Materials are added in the map's name order, not in the order the file uses
                // them, and a name without faces still gets one.
                for (const auto& [name, triangles] : reader.materialTriangles) {
                    auto* material = new N3DMaterial;
                    mesh->AddMaterial(material);
                    // A name the library lacks takes the default material without adding one to the library.
                    const auto known = library.materials.find(name);
                    if (known != library.materials.end()) material->CopyFrom(known->second);
                    // Set after the copy, which may have brought its own name along.
                    material->name = N3DString(name);
                    if (!material->slots[0].fileName.IsEmpty()) material->slots[0].baseFolder = path;
                    material->triangles = triangles;
                }
            }
        }
        // Reached with an empty list when no library was loaded or the file has no "usemtl", so
        // the mesh leaves with at least one material.
        if (mesh->materials.empty()) mesh->AddMaterial(new N3DMaterial);
        if (!FinalizeObjectLayer(layer.get(), settings->scale, settings->scale, settings->scale)) return nullptr;
        // Comes after the materials are filled in, as their texture slots have to be set by then.
        layer->CollectTexturePaths(N3DString());
        return layer.release();
    } catch (...) {
        return nullptr;
    }
}

} // namespace N3DCore
