/*
 * Holds a scene as plain data and feeds it to two consumers: ToJson writes it out for the oracle,
 * and Render draws it with the renderer and reads the frame back. Compare then measures the frame
 * against the oracle's picture, channel by channel. Meshes and rectangles name their textures by
 * index, because GL names exist only while Render runs. The remaining functions make matrices, a
 * grid mesh and a checker texture to fill a scene with. A field added to the scene has to reach
 * both ToJson and Render, or the two pictures stop describing the same thing.
 */
#pragma once
// A scene for the drawing tests, drawn two ways: through the 3D renderer here, and as JSON for the OpenGL
// oracle, which issues the fixed-function calls itself (testkit/gl_oracle.py, "draw").
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "framework/gl/ZT3DCOpenGLBufferManager.h"
#include "framework/gl/ZT3DCOpenGLRenderer.h"
#include "framework/gl/ZT3DCOpenGLTextureBuffer.h"
#include "framework/raster/ZTVOffscreenRGBA.h"
#include "testkit/ImagePlanes.h"

namespace scenekit {

using namespace Zantor;

struct Texture {
    int32_t width = 0, height = 0;
    int32_t wrap[2] = {0, 0};
    std::vector<uint8_t> rgba;  // bottom row first
};

struct Mesh {
    ZT3DCOpenGLMesh mesh;
    // With -1 the item has no texture: ToJson writes the -1 as it stands and Render turns it into
    // texture name 0.
    int texture = -1;  // index into the scene's textures
};

struct Rect {
    ZT3DCOpenGLImageRect rect;
    int texture = -1;
};

// Items are drawn in list order, meshes and rectangles mixed, so their order matters wherever they
// overlap or blend.
struct Scene {
    int32_t width = 48, height = 48;
    float clear[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    ZT3DMatrix4f projection = kZT3DIdentity;
    ZT3DMatrix4f view = kZT3DIdentity;
    ZT3DCOpenGLLighting lighting;
    std::vector<ZT3DClipPlane> clip;
    std::vector<Texture> textures;
    std::vector<std::variant<Mesh, Rect>> items;
};

// Leaves the JSON object open. The caller closes it, after adding attenuation and range for a
// point light; the vector is a direction or a position depending on the caller.
template <class Light>
void LightJson(std::ostringstream& s, const Light& l, const ZT3DVector3& vector) {
    const ZT3DColor4 d = l.GetEffectiveDiffuse(), sp = l.GetEffectiveSpecular();
    // The oracle multiplies colour by intensity itself: the effective colours go with intensity 1.
    s << "{\"on\":" << l.IsEnabled() << ",\"fixed\":" << l.IsCameraFixed() << ",\"diffuse\":[" << d[0] << ','
      << d[1] << ',' << d[2] << "],\"diffuseIntensity\":1,\"specular\":[" << sp[0] << ',' << sp[1] << ',' << sp[2]
      << "],\"specularIntensity\":1,\"vector\":[" << vector[0] << ',' << vector[1] << ',' << vector[2] << ']';
}

inline std::string ToJson(const Scene& scene) {
    std::ostringstream s;
    // Nine significant digits are enough for a float to be read back as exactly the same value.
    s << std::setprecision(9);
    auto list = [&](const auto& values) {
        s << '[';
        // The cast to double makes the bytes of a texture print as numbers; a uint8_t sent to the
        // stream directly would come out as a character.
        for (size_t i = 0; i < values.size(); ++i) s << (i ? "," : "") << double(values[i]);
        s << ']';
    };
    s << "{\"width\":" << scene.width << ",\"height\":" << scene.height << ",\"clear\":";
    list(std::vector<float>(scene.clear, scene.clear + 4));
    s << ",\"projection\":";
    list(scene.projection);
    s << ",\"view\":";
    list(scene.view);
    const auto& L = scene.lighting;
    const auto amb = L.GetAmbientLight();
    s << ",\"lighting\":{\"on\":" << L.IsLightingEnabled() << ",\"ambient\":{\"on\":" << amb.IsEnabled()
      << ",\"color\":";
    list(amb.GetColor());
    s << ",\"intensity\":" << amb.GetIntensity() << "},\"directional\":[";
    for (size_t i = 0; i < L.GetDirectionalLightCount(); ++i) {
        if (i) s << ',';
        const auto l = L.GetDirectionalLight(i);
        LightJson(s, l, l.GetDirection());
        s << '}';
    }
    s << "],\"point\":[";
    for (size_t i = 0; i < L.GetPointLightCount(); ++i) {
        if (i) s << ',';
        const auto l = L.GetPointLight(i);
        LightJson(s, l, l.GetPosition());
        s << ",\"attenuation\":" << l.GetAttenuationKind() << ",\"range\":" << l.GetRange() << '}';
    }
    s << "]},\"clip\":[";
    for (size_t i = 0; i < scene.clip.size(); ++i) {
        if (i) s << ',';
        list(scene.clip[i]);
    }
    s << "],\"textures\":[";
    for (size_t i = 0; i < scene.textures.size(); ++i) {
        const Texture& t = scene.textures[i];
        s << (i ? "," : "") << "{\"width\":" << t.width << ",\"height\":" << t.height << ",\"wrap\":[" << t.wrap[0]
          << ',' << t.wrap[1] << "],\"rgba\":";
        list(t.rgba);
        s << '}';
    }
    s << "],\"items\":[";
    for (size_t i = 0; i < scene.items.size(); ++i) {
        if (i) s << ',';
        if (const Mesh* m = std::get_if<Mesh>(&scene.items[i])) {
            const ZT3DCOpenGLMesh& mesh = m->mesh;
            // Only the first part is written, and at() throws for a mesh without parts. A scene
            // mesh should therefore hold exactly one part, since the renderer is handed the whole
            // mesh.
            const ZT3DCOpenGLMeshPart& part = mesh.parts.at(0);
            const ZT3DCOpenGLRenderState& st = mesh.renderState;
            const ZT3DCOpenGLMaterialParams& mat = part.Material();
            s << "{\"model\":";
            list(mesh.modelMatrix);
            s << ",\"pos\":";
            list(mesh.vertices.GetPositions());
            s << ",\"nrm\":";
            list(mesh.vertices.GetNormals());
            s << ",\"tex\":";
            list(mesh.vertices.GetTexCoords());
            s << ",\"idx\":";
            list(part.GetIndices());
            s << ",\"prim\":" << part.GetPrimitive() << ",\"size\":" << part.GetSize() << ",\"poly\":"
              << st.GetPolygonMode() << ",\"cull\":" << st.GetCullMode() << ",\"filter\":" << st.GetTextureFilter()
              << ",\"flags\":[";
            for (size_t f = 0; f < 7; ++f) s << (f ? "," : "") << st.TestFlag(f);
            s << "],\"params\":[" << st.GetParameter(0) << ',' << st.GetParameter(1) << ',' << st.GetParameter(2)
              << "],\"mat\":{\"colorOnly\":" << mat.IsColorOnly() << ",\"ambient\":";
            list(mat.GetAmbient());
            s << ",\"diffuse\":";
            list(mat.GetDiffuse());
            s << ",\"specular\":";
            list(mat.GetSpecular());
            s << ",\"emission\":";
            list(mat.GetEmission());
            s << ",\"shininess\":" << mat.GetShininess() << "},\"texture\":" << m->texture << '}';
        } else {
            const Rect& r = std::get<Rect>(scene.items[i]);
            // A rectangle carries no type mark; it differs from a mesh by its keys, "x" and "y"
            // here against "model" and "pos" there.
            s << "{\"x\":" << r.rect.x << ",\"y\":" << r.rect.y << ",\"width\":" << r.rect.width << ",\"height\":"
              << r.rect.height << ",\"opacity\":" << r.rect.opacity << ",\"texture\":" << r.texture << '}';
        }
    }
    s << "]}";
    return s.str();
}

// The scene through the renderer in the current context (its default frame buffer of the scene's size);
// the frame top row first, RGBA.
inline std::vector<uint8_t> Render(const Scene& scene, ZT3DCOpenGLRenderer& renderer) {
    ZT3DCOpenGLBufferManager buffers;
    std::vector<std::shared_ptr<ZT3DITextureBuffer>> textures;
    for (const Texture& t : scene.textures) {
        ZT3DCOpenGLTextureImage image;
        image.SetSize(t.width, t.height);
        image.SetWrapMode(0, t.wrap[0]);
        image.SetWrapMode(1, t.wrap[1]);
        // Four bytes become one word, so rgba must hold whole pixels: the copy below moves all its
        // bytes into size / 4 words. A 2 x 2 texture has 16 bytes and gets 4 words.
        image.Pixels().resize(t.rgba.size() / 4);
        std::memcpy(image.Pixels().data(), t.rgba.data(), t.rgba.size());
        textures.push_back(buffers.CreateTexture(image));
        EXPECT_TRUE(textures.back());
    }
    // Name 0 is GL's "no texture", used for index -1. An index past the list throws from at().
    auto nameOf = [&](int index) { return index >= 0 ? textures.at(size_t(index))->GetName() : 0u; };
    // Viewport, matrices, lights and clip planes are set once, before the first item, and hold for
    // the whole frame. Each mesh brings its own model matrix and render state.
    renderer.Begin();
    renderer.SetViewport({0, 0, scene.width, scene.height}, 1.0);
    renderer.SetMatrices(scene.projection, scene.view);
    renderer.SetLighting(scene.lighting);
    renderer.SetClipPlanes(scene.clip);
    renderer.ClearColor(scene.clear[0], scene.clear[1], scene.clear[2], scene.clear[3]);
    renderer.Clear(6);
    for (const auto& item : scene.items) {
        if (const Mesh* m = std::get_if<Mesh>(&item)) {
            // The scene is const and its texture is an index, so the GL name goes into a copy. The
            // same scene can then be rendered again with other names.
            ZT3DCOpenGLMesh mesh = m->mesh;
            mesh.parts.at(0).Material().SetTexture(1, int32_t(nameOf(m->texture)));
            renderer.DrawMesh(mesh);
        } else {
            ZT3DCOpenGLImageRect rect = std::get<Rect>(item).rect;
            rect.texture = nameOf(std::get<Rect>(item).texture);
            renderer.DrawImageRect(rect);
        }
    }
    renderer.End();
    std::vector<uint8_t> frame;
    // The pixels are read before the textures are released and while the renderer's context is
    // still the current one.
    EXPECT_TRUE(ReadOffscreenRGBA(renderer.ReadPixels({0, 0, scene.width, scene.height}), frame, false));
    for (auto& t : textures) t->Release();
    return frame;
}

struct Difference {
    int maximum = 0;
    double withinShare = 0;  // share of pixels whose every channel is within the tolerance
};

// A size mismatch or an empty frame reports the worst result, maximum 255 and share 0, besides the
// test failure, so a caller's own limits fail as well.
inline Difference Compare(const std::vector<uint8_t>& frame, const testkit::Plane& reference, int tolerance) {
    Difference d;
    if (reference.bytes.size() != frame.size() || frame.empty()) {
        ADD_FAILURE() << "frame of " << frame.size() << " bytes against a reference of " << reference.bytes.size();
        d.maximum = 255;
        return d;
    }
    size_t within = 0;
    for (size_t p = 0; p < frame.size(); p += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(frame[p + c]) - int(reference.bytes[p + c])));
        d.maximum = std::max(d.maximum, worst);
        // The comparison adds 0 or 1. With tolerance 2, channel differences of 0, 1, 3 and 0 give
        // a worst of 3 and the pixel does not count; one such pixel among four leaves a share of
        // 0.75. Alpha weighs as much as the colours.
        within += worst <= tolerance;
    }
    d.withinShare = double(within) / double(frame.size() / 4);
    return d;
}

// Column-major helpers.
inline ZT3DMatrix4f Ortho(float l, float r, float b, float t, float n, float f) {
    // With l = 0 and r = 4 the scale is 0.5 and the offset -1, so x = 0 lands on -1 and x = 4 on
    // 1. The offsets fill the last four elements, as column-major order requires.
    return {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -2 / (f - n), 0, -(r + l) / (r - l), -(t + b) / (t - b),
            -(f + n) / (f - n), 1};
}
inline ZT3DMatrix4f Frustum(float l, float r, float b, float t, float n, float f) {
    // The -1 in the third column makes w equal to -z. With n = 1 and f = 3 the z terms are -2 and
    // -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    return {2 * n / (r - l), 0, 0, 0, 0, 2 * n / (t - b), 0, 0, (r + l) / (r - l), (t + b) / (t - b), -(f + n) / (f - n), -1,
            0, 0, -2 * f * n / (f - n), 0};
}
// A rotation about an axis through the origin followed by a translation.
inline ZT3DMatrix4f RotateTranslate(double degrees, double ax, double ay, double az, float tx, float ty, float tz) {
    // The axis may have any length except zero, which would divide by zero here.
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= n, ay /= n, az /= n;
    // For 90 degrees about z, c is 0 and s and k are 1; the first column becomes (0, 1, 0), so the
    // x axis turns onto the y axis, counter-clockwise.
    const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a), k = 1 - c;
    return {float(ax * ax * k + c),      float(ay * ax * k + az * s), float(az * ax * k - ay * s), 0,
            float(ax * ay * k - az * s), float(ay * ay * k + c),      float(az * ay * k + ax * s), 0,
            float(ax * az * k + ay * s), float(ay * az * k - ax * s), float(az * az * k + c),      0,
            tx,                          ty,                          tz,                          1};
}
inline ZT3DMatrix4d ToDoubles(const ZT3DMatrix4f& m) {
    ZT3DMatrix4d d{};
    for (size_t i = 0; i < 16; ++i) d[i] = m[i];
    return d;
}

// A w x h grid of quads over [-1, 1]^2 at z = 0 with normals bulging like a sphere cap, as triangles.
inline ZT3DCOpenGLMesh Grid(int w, int h) {
    std::vector<float> pos, nrm, tex;
    for (int j = 0; j <= h; ++j)
        for (int i = 0; i <= w; ++i) {
            const float x = -1 + 2.0f * float(i) / float(w), y = -1 + 2.0f * float(j) / float(h);
            pos.insert(pos.end(), {x, y, 0});
            // Inside the grid x * x + y * y is at most 2, so the root runs from sqrt(2.2) at the
            // centre to sqrt(0.2) at the corners. The length below is then sqrt(2.2) at every
            // vertex, the radius of the sphere.
            const float z = std::sqrt(std::max(0.05f, 2.2f - x * x - y * y));
            const float len = std::sqrt(x * x + y * y + z * z);
            nrm.insert(nrm.end(), {x / len, y / len, z / len});
            tex.insert(tex.end(), {float(i) / float(w), float(j) / float(h)});
        }
    std::vector<uint32_t> idx;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // A row has w + 1 vertices, one more than its quads. For w = 2 the quad at i = 1, j =
            // 0 has a = 1, b = 2, c = 4, d = 5 and gives triangles 1 2 5 and 1 5 4, both
            // counter-clockwise seen from +z.
            const uint32_t a = uint32_t(j * (w + 1) + i), b = a + 1, c = a + uint32_t(w + 1), d = c + 1;
            idx.insert(idx.end(), {a, b, d, a, d, c});
        }
    ZT3DCOpenGLMesh mesh;
    mesh.vertices = ZT3DCOpenGLVertexArrays(pos);
    mesh.vertices.SetNormals(nrm);
    mesh.vertices.SetTexCoords(tex);
    ZT3DCOpenGLMeshPart part;
    part.SetIndices(idx);
    mesh.parts.push_back(part);
    return mesh;
}

// A checker texture with a few colours; bottom row first.
inline Texture Checker(int w, int h) {
    Texture t;
    t.width = w;
    t.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each square is 2 x 2 texels: (0, 0) is on, (2, 0) is off, (2, 2) is on again.
            const bool on = ((x / 2) + (y / 2)) % 2 == 0;
            // Blue climbs from 0 to 255 across the width, which tells left from right; max keeps a
            // one-texel width from dividing by zero.
            t.rgba.insert(t.rgba.end(), {uint8_t(on ? 240 : 30), uint8_t(on ? 200 : 90), uint8_t(x * 255 / std::max(1, w - 1)),
                                         uint8_t(on ? 255 : 160)});
        }
    return t;
}

} // namespace scenekit
