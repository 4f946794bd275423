// Whole frames of the scene drawer against a reference rendering: the OpenGL oracle issues the same
// fixed-function lights, materials, stipple, stencil and polygon offsets from Python, pass by pass.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gl/ZTGLCall.h"
#include "framework/gl/tests/GLTestContext.h"
#include "n3dcore/draw/N3DSceneDrawer.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tests/N3DFeedback.h"
#include "n3dcore/tools/N3DSelector.h"
#include "testkit/GlOracle.h"
#include "testkit/ImagePlanes.h"

namespace n3dpixeltest {

using namespace N3DCore;
using Imath::M44f;
using Imath::V3f;

// One edge length serves the pbuffer, the viewport, the readback and the oracle requests. All of
// them must agree, because ExpectClose compares 64 * 64 * 4 = 16384 bytes position by position.
constexpr int kSize = 64;

// Nine significant digits bring a float back unchanged from text, so the oracle computes with the
// same values as the drawer. With n = 0 the result is "[]".
std::string Json(const float* v, int n) {
    std::ostringstream s;
    s.precision(9);
    s << "[";
    for (int i = 0; i < n; ++i) s << (i ? "," : "") << v[i];
    s << "]";
    return s.str();
}
std::string Json(const std::vector<float>& v) { return Json(v.data(), int(v.size())); }
std::string Json(const std::array<float, 4>& v) { return Json(v.data(), 4); }

// An octahedron of radius 1 with flat corner normals, its smooth vertex normals pointing outwards.
N3DMesh* Octahedron() {
    // Each triple in the index list runs counter-clockwise seen from outside; the culling passes
    // and the normals below depend on it. For 0, 2, 4 the cross product is (1,1,1), which points
    // away from the centre.
    auto* mesh = new N3DMesh;
    mesh->positions = {V3f(1, 0, 0), V3f(-1, 0, 0), V3f(0, 1, 0), V3f(0, -1, 0), V3f(0, 0, 1), V3f(0, 0, -1)};
    mesh->indices = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    mesh->normalsPerVertex = 0;
    for (size_t t = 0; t < 8; ++t) {
        const V3f a = mesh->positions[size_t(mesh->indices[3 * t])], b = mesh->positions[size_t(mesh->indices[3 * t + 1])],
                  c = mesh->positions[size_t(mesh->indices[3 * t + 2])];
        const V3f n = (b - a).cross(c - a).normalized();
        // The face normal is stored once per corner, giving 24 entries parallel to indices. Item
        // relies on this when it reads normals by corner number rather than by vertex number.
        for (int k = 0; k < 3; ++k) mesh->normals.push_back(n);
    }
    // At radius 1 around the origin a position is already its own unit outward normal. Moving or
    // scaling the octahedron would break this shortcut.
    mesh->vertexNormals = mesh->positions;
    return mesh;
}

struct Frame {
    std::vector<uint8_t> rgba;  // top row first
};

class N3DSceneDrawerPixelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here leaves SetUp and makes gtest skip the test body, so no drawing is
        // attempted without a context.
        ASSERT_TRUE(context_.Ok());
        // A perspective view of the octahedron from z = 4, turned so that several faces show.
        projection_ = M44f(1.5f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, -1.02f, -1, 0, 0, -0.202f, 0);
        M44f turn;
        turn.setEulerAngles(V3f(0.4f, 0.7f, 0.0f));
        M44f back;
        back.setTranslation(V3f(0, 0, -4));
        // Imath multiplies row vectors from the left, so the turn is applied first and the shift
        // to z = -4 second. The other order would swing the octahedron around the eye.
        view_ = turn * back;
        auto* light = new N3DLight;
        light->position = V3f(0.3f, 0.5f, 1.0f);
        light->diffuse = {0.9f, 0.8f, 0.7f, 1};
        // Item sends the effective colours to the oracle, not the diffuse field, so the update
        // calls come after the colour has been assigned.
        light->UpdateDiffuse();
        light->UpdateSpecular();
        scene_.AddLight(light);
        auto* point = new N3DLight;
        point->kind = N3DLight::kPoint;
        point->position = V3f(-2, 1, 2);
        point->diffuse = {0.2f, 0.3f, 0.6f, 1};
        point->linearAttenuation = 0.1f;
        point->UpdateDiffuse();
        point->UpdateSpecular();
        scene_.AddLight(point);
        // Item writes this ambient colour as a literal in its JSON; a change here has to be made
        // there too.
        scene_.ambient = {0.2f, 0.2f, 0.2f, 1};
        mesh_ = Octahedron();
        material_ = new N3DMaterial;
        material_->colors[N3DMaterial::kDiffuse] = {0.8f, 0.5f, 0.3f};
        material_->colors[N3DMaterial::kAmbient] = {0.5f, 0.5f, 0.5f};
        material_->colors[N3DMaterial::kSpecular] = {0.4f, 0.4f, 0.4f};
        material_->shininess = 30;
        mesh_->AddMaterial(material_);
        layer_ = new N3DObjectLayer;
        layer_->meshes.push_back(mesh_);
        scene_.AddLayer(layer_);
    }

    // Our frame: cleared to the reference's clear colour, then the drawer.
    template <class F>
    Frame Ours(F&& draw) {
        ::glViewport(0, 0, kSize, kSize);
        ::glClearColor(0.9f, 0.9f, 0.9f, 1.0f);
        ::glClearStencil(0);
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadMatrixf(&projection_[0][0]);
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadMatrixf(&view_[0][0]);
        {
            // The inner braces end this object's life straight after draw returns, before the
            // frame is finished and read back.
            n3dfeedback::BalancedStacks stacks("frame");
            draw();
        }
        ::glFinish();
        std::vector<uint8_t> raw(size_t(kSize) * kSize * 4);
        ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
        ::glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        Frame f;
        // glReadPixels delivers the bottom row first, so the rows are copied from the last one
        // down. The first 256 bytes of the frame come from raw offset 63 * 64 * 4 = 16128.
        for (int y = kSize - 1; y >= 0; --y) f.rgba.insert(f.rgba.end(), raw.begin() + y * kSize * 4, raw.begin() + (y + 1) * kSize * 4);
        return f;
    }

    // The reference item: the mesh's corners, the scene's lights as the drawer sets them, the material.
    std::string Item(const std::string& passes) {
        // The indexed mesh is flattened to 24 corners, 72 floats in each array. Positions and
        // smooth normals are looked up through the vertex index, flat normals directly by corner.
        std::vector<float> pos, nrm, snrm;
        for (size_t c = 0; c < mesh_->indices.size(); ++c) {
            const V3f& p = mesh_->positions[size_t(mesh_->indices[c])];
            const V3f& n = mesh_->normals[c];
            const V3f& s = mesh_->vertexNormals[size_t(mesh_->indices[c])];
            pos.insert(pos.end(), {p.x, p.y, p.z});
            nrm.insert(nrm.end(), {n.x, n.y, n.z});
            snrm.insert(snrm.end(), {s.x, s.y, s.z});
        }
        std::ostringstream s;
        s.precision(9);
        const M44f identity;
        s << "{\"projection\":" << Json(&projection_[0][0], 16) << ",\"view\":" << Json(&view_[0][0], 16)
          << ",\"model\":" << Json(&identity[0][0], 16) << ",\"ambient\":[0.2,0.2,0.2,1],\"lights\":[";
        bool first = true;
        for (N3DLight* l : scene_.GetLights()) {
            // The position goes over with all four components, since OpenGL tells a directional
            // light from a positional one by whether w is zero.
            const float* p = l->GetGLPosition();
            s << (first ? "" : ",") << "{\"position\":" << Json(p, 4) << ",\"diffuse\":"
              << Json(&l->effectiveDiffuse.r, 4) << ",\"specular\":" << Json(&l->effectiveSpecular.r, 4)
              << ",\"attenuation\":[" << l->constantAttenuation << "," << l->linearAttenuation << ","
              << l->quadraticAttenuation << "]}";
            first = false;
        }
        s << "],\"material\":{\"ambient\":" << Json(material_->GetRGBA(N3DMaterial::kAmbient))
          << ",\"diffuse\":" << Json(material_->GetRGBA(N3DMaterial::kDiffuse))
          << ",\"specular\":" << Json(material_->GetRGBA(N3DMaterial::kSpecular))
          << ",\"emission\":" << Json(material_->GetRGBA(N3DMaterial::kEmission)) << ",\"shininess\":"
          << material_->shininess << "},\"pos\":" << Json(pos) << ",\"nrm\":" << Json(nrm) << ",\"snrm\":" << Json(snrm)
          << ",\"passes\":[" << passes << "]}";
        return s.str();
    }

    // The colour, offset and subset strings are pasted in unquoted and must already be valid JSON.
    // An empty subset stands for the whole mesh; otherwise it lists triangle numbers.
    static std::string Pass(bool lit, const std::string& color, int cull, int poly, float width, bool stipple,
                            const std::string& offset, bool stencil, const std::string& shell = "",
                            float shellWidth = 0, const std::string& subset = "[]") {
        std::ostringstream s;
        s << "{\"lit\":" << (lit ? "true" : "false") << ",\"color\":" << color << ",\"cull\":" << cull
          << ",\"poly\":" << poly << ",\"width\":" << width << ",\"stipple\":" << (stipple ? "true" : "false")
          << ",\"offset\":" << offset << ",\"stencil\":" << (stencil ? "true" : "false") << ",\"blend\":true"
          << ",\"subset\":" << subset;
        // The shell keys are written only for shell passes; the shell string names the normal
        // array, "nrm" or "snrm", along which the faces are pushed out.
        if (!shell.empty()) s << ",\"shell\":\"" << shell << "\",\"shellWidth\":" << shellWidth;
        s << "}";
        return s.str();
    }

    // The reference frames of the named items, in one run of the oracle.
    std::vector<testkit::Plane> References(const std::vector<std::string>& items) {
        std::vector<std::string> requests;
        for (size_t i = 0; i < items.size(); ++i)
            requests.push_back("draw n3d" + std::to_string(i) + " {\"width\":" + std::to_string(kSize) +
                               ",\"height\":" + std::to_string(kSize) +
                               ",\"plainBlend\":true,\"clear\":[0.9,0.9,0.9,1],\"textures\":[],\"items\":[" + items[i] +
                               "]}");
        // Requests and planes share the names n3d0, n3d1 and so on, so the returned planes keep
        // the order of the items.
        testkit::RunGlOracle(requests);
        std::vector<testkit::Plane> planes;
        for (size_t i = 0; i < items.size(); ++i) planes.push_back(testkit::ReadPlane("n3d" + std::to_string(i)));
        return planes;
    }

    // A difference of 1 per channel is allowed for rounding. A size mismatch ends only this
    // helper, and the caller goes on with the next frame.
    static void ExpectClose(const Frame& ours, const testkit::Plane& reference, const std::string& what) {
        ASSERT_EQ(reference.bytes.size(), ours.rgba.size()) << what;
        int worst = 0, differing = 0, covered = 0;
        for (size_t i = 0; i < ours.rgba.size(); ++i) {
            const int d = std::abs(int(ours.rgba[i]) - int(reference.bytes[i]));
            worst = std::max(worst, d);
            differing += d > 1;
            // Looks at the red byte of each pixel only. The background is 0.9 * 255 = 229.5,
            // stored as 230, so any other red counts as drawn. This keeps two empty frames from
            // passing as equal.
            covered += i % 4 == 0 && reference.bytes[i] != 230;
        }
        EXPECT_LE(worst, 1) << what << ": " << differing << " channel values differ by more than 1";
        EXPECT_GT(covered, 50) << what << ": the reference drew almost nothing";
    }

    // Declared before the scene, so it is constructed first and destroyed last.
    gltest::PbufferContext context_{kSize, kSize};
    N3DScene scene_;
    N3DObjectLayer* layer_ = nullptr;
    N3DMesh* mesh_ = nullptr;
    N3DMaterial* material_ = nullptr;
    // The projection puts the near plane at 0.202 / 2.02 = 0.1 and the far plane at 0.202 / 0.02 =
    // 10.1; the octahedron lies between depths 3 and 5. Both matrices go to glLoadMatrixf as they
    // are stored.
    M44f projection_, view_;
};

TEST_F(N3DSceneDrawerPixelsTest, FramesEqualTheReferenceRendering) {
    const std::string black = "[0,0,0,1]";
    const std::string shellOffset = "[0,30,1,1]";
    // The outline's shell width as the reference computes it itself from the modelview.
    struct Scene {
        const char* name;
        std::function<void(N3DSceneDrawer&)> setup;
        // The reference passes in drawing order, joined by commas.
        std::string passes;
    };
    // Each setup changes only what departs from the drawer's defaults. Outlines are on by default,
    // so the single wireframe pass also states that wireframe draws none.
    std::vector<Scene> scenes = {
        {"lit with shell outlines",
         [](N3DSceneDrawer& d) { d.outlineStyle = 0; },
         Pass(true, black, 1, 0, 1, false, "[]", false) + "," +
             Pass(false, black, 2, 0, 1, false, shellOffset, false, "nrm", 2.0f)},
        {"unlit with line outlines",
         [](N3DSceneDrawer& d) {
             // The expected flat colour 0.8, 0.5, 0.3 is the material's diffuse colour from SetUp.
             // The outline width 1.5 corresponds to a line width of 3 in the reference pass.
             d.lighting = false;
             d.useMaterialColour = true;
             d.outlineStyle = 1;
             d.outlineWidth = 1.5f;
         },
         Pass(false, "[0.8,0.5,0.3,1]", 1, 0, 1, false, "[]", false) + "," +
             Pass(false, black, 1, 1, 3, false, "[2,100,1,1]", false)},
        {"smooth shell outlines",
         [](N3DSceneDrawer& d) {
             d.outlineStyle = 2;
             d.outlineColour = {0.1f, 0.2f, 0.9f, 1};
         },
         Pass(true, black, 1, 0, 1, false, "[]", false) + "," +
             Pass(false, "[0.1,0.2,0.9,1]", 2, 0, 1, false, shellOffset, false, "snrm", 2.0f)},
        {"wireframe",
         [](N3DSceneDrawer& d) { d.wireframe = true; },
         Pass(true, black, 1, 1, 1, false, "[]", false)},
        {"front faces culled without outlines",
         [](N3DSceneDrawer& d) {
             d.cullMode = 2;
             d.outlines = false;
         },
         Pass(true, black, 2, 0, 1, false, "[]", false)},
    };
    std::vector<Frame> ours;
    std::vector<std::string> items;
    for (const Scene& s : scenes) {
        // A fresh drawer for each scene keeps one setup from leaking into the next.
        N3DSceneDrawer drawer;
        s.setup(drawer);
        ours.push_back(Ours([&] { drawer.Draw(&scene_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false); }));
        items.push_back(Item(s.passes));
    }
    // The half-tone pass: every face stippled, then the highlighted node's faces solid.
    auto* node = new N3DNode;
    auto* other = new N3DNode;
    layer_->SetRoot(node);
    node->AddChild(other);
    // One entry per triangle. The highlighted node holds numbers 0, 1 and 4, which is the subset
    // of the solid pass below.
    mesh_->triangleDominantNodes = {node, node, other, other, node, other, other, other};
    // The drawer is given the address of this vector, so it is declared outside the block to
    // outlive the drawer.
    const std::vector<N3DNode*> highlight{node};
    {
        N3DSceneDrawer drawer;
        drawer.outlines = false;
        drawer.highlightNodes = &highlight;
        ours.push_back(Ours([&] { drawer.Draw(&scene_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false); }));
        items.push_back(Item(Pass(true, black, 1, 0, 1, true, "[]", false) + "," +
                             Pass(true, black, 1, 0, 1, false, "[]", false, "", 0, "[0,1,4]")));
        // The setup loop has already run, so the null setup is never called; the entry only keeps
        // the names in step with the frames.
        scenes.push_back({"half-tone", nullptr, ""});
    }
    // A half-transparent selection over overlapping faces blends each pixel once.
    mesh_->trianglesByNode[node] = {0, 1, 2, 3, 4, 5, 6, 7};
    {
        N3DSceneDrawer drawer;
        // Without culling, front and back faces cover the same pixels. Blending once takes the
        // background's green from 0.9 to 0.45, about 115; a second blend would give about 57, far
        // outside the tolerance.
        drawer.cullMode = 0;
        N3DSelect selection;
        selection.Add(node);
        mesh_->boundNode = nullptr;
        ours.push_back(Ours([&] { drawer.DrawSelectedFaces(mesh_, &selection, {1, 0, 0, 0.5f}, false, false, false, false); }));
        items.push_back(Item(Pass(false, "[1,0,0,0.5]", 0, 0, 1, false, "[]", true)));
        scenes.push_back({"selection blended once", nullptr, ""});
    }
    const auto references = References(items);
    // Guards the loop below, which indexes frames, references and names with the same number.
    ASSERT_EQ(references.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) ExpectClose(ours[i], references[i], scenes[i].name);
}

} // namespace n3dpixeltest
