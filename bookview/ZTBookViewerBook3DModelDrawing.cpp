// The 3D book model's frame: every surface is a cross-section swept along the page height into a
// triangle strip, dressed with one of the eight textures and handed to the framework's 3D renderer, while
// the corners of the clickable page areas are collected and projected for the hit test.
#include <algorithm>
#include <cmath>

#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerBook3DModel.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/foundation/ZTClock.h"
#include "framework/gl/ZT3DCOpenGLRenderer.h"
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"
#include "framework/gl/ZT3DCOpenGLTextureBuffer.h"
#include "velkor/core/VKCCamera.h"

namespace Zantor {

namespace {

using Matrix4 = std::array<float, 16>;

constexpr int32_t kNoCollector = -1;
constexpr int32_t kNoSlot = -1;
// The share of a top sheet's points that lies before its clickable part.
constexpr double kInnerShare = 0.7999999970197678;
constexpr float kShininess = 10;

// For row vectors, so the left factor is applied first.
Matrix4 Multiply4(const Matrix4& a, const Matrix4& b) {
    Matrix4 m{};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j) {
            float s = 0;
            for (size_t k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            m[i * 4 + j] = s;
        }
    return m;
}

Matrix4 RotationMatrix(const SBookViewerQuaternion& q) {
    const SBookViewerMatrix3 r = QuaternionToMatrix(q);
    Matrix4 m{};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) m[i * 4 + j] = r[i][j];
    // The last row and column stay those of the identity, so the matrix only rotates.
    m[15] = 1;
    return m;
}

// A point as a row vector through the matrix, divided by w.
std::array<float, 3> Transform(const std::array<float, 3>& p, const Matrix4& m) {
    float out[4];
    for (size_t j = 0; j < 4; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
    // Takes a w of 0 as 1 to avoid dividing by zero. World matrices leave w at 1, so the division
    // has no effect there.
    const float w = out[3] == 0 ? 1.0f : out[3];
    return {out[0] / w, out[1] / w, out[2] / w};
}

Matrix4 ToFloats(const Imath::M44d& m) {
    Matrix4 f{};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j) f[i * 4 + j] = float(m[int(i)][int(j)]);
    return f;
}

SBookViewerVector3 Cross(const SBookViewerVector3& a, const SBookViewerVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// With scale 0.95 and offset 0.05, a u of 0.5 becomes 0.525, or 0.475 when flipped. Only u goes
// through this mapping; v is used as it is.
float Mapped(float u, const SBookViewerTextureMapping& m) {
    const float v = u * m.scale + m.offset;
    return m.flip ? 1 - v : v;
}

void Append(std::vector<float>& out, const SBookViewerVector3& v) {
    out.push_back(v.x);
    out.push_back(v.y);
    out.push_back(v.z);
}

// The section holds pointers into the curve, so the curve must outlive it and a later Build shows
// through it.
SBookViewerSection Section(const ZTBookViewerBookPageCurve& curve) {
    return {&curve.Positions(), &curve.Normals(), &curve.TexCoords()};
}

SBookViewerSection Section(const SBookViewerProfile& profile) {
    return {&profile.positions, &profile.normals, &profile.texcoords};
}

// In OpenGL the name 0 stands for no texture, so a buffer with that name is drawn plain.
bool Textured(const std::shared_ptr<ZT3DITextureBuffer>& texture) { return texture && texture->GetName() != 0; }

} // namespace

double ZTBookViewerBook3DModel::DrawFrame(double scale) {
    const int64_t t0 = GetTickMilliseconds();
    std::array<std::vector<SBookViewerVector3>, kOutlineCount> outlines;
    RenderScene(outlines, scale);
    const int64_t elapsed = GetTickMilliseconds() - t0;
    // Guards against a clock that was set back during the frame.
    return elapsed < 0 ? 0.0 : double(elapsed);
}

// The translation comes first, so both rotations turn about the point it has brought to the
// origin.
std::array<float, 16> ZTBookViewerBook3DModel::WorldMatrix() const {
    Matrix4 t{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    t[12] = m_bookTranslation.x;
    t[13] = m_bookTranslation.y;
    t[14] = m_bookTranslation.z;
    return Multiply4(Multiply4(t, RotationMatrix(m_bookRotation)), RotationMatrix(m_viewRotation));
}

// Draws one frame, then projects the collected corners. Without a rendering manager or renderer it
// returns early, and the page outlines of the previous frame stay in place.
void ZTBookViewerBook3DModel::RenderScene(std::array<std::vector<SBookViewerVector3>, kOutlineCount>& outlines,
                                          double scale) {
    const auto manager = GetRenderingManager();
    if (!manager) return;
    const std::shared_ptr<ZT3DIRenderer> renderer = manager->CreateRenderer();
    if (!renderer) return;
    renderer->Begin();
    renderer->Clear(6);
    renderer->ClearColor(0.2f, 0.2f, 0.3f, 0.0f);
    renderer->SetViewport({0, 0, m_viewportWidth, m_viewportHeight}, scale);

    auto camera = std::make_shared<Velkor::VKCCamera>();
    // Height over width, with 1 for a viewport of no width.
    const float a = m_viewportWidth > 0 ? float(m_viewportHeight) / float(m_viewportWidth) : 1.0f;
    // The field of view is measured across the width and the height follows from it. For 800 by
    // 600 and a near distance of 30, hw is about 8.04 and hh about 6.03.
    const float hw = m_nearDistance * std::tan(m_fieldOfView / 2);
    const float hh = hw * a;
    camera->GetFrustum()->SetParameters(m_nearDistance, m_farDistance, -hw, hw, hh, -hh, 0);
    auto location = camera->GetLocation();
    location->SetPosition(Imath::V3d(m_eye.x, m_eye.y, m_eye.z));
    location->SetTarget(Imath::V3d(m_target.x, m_target.y, m_target.z));
    const Matrix4 projection = ToFloats(camera->GetFrustum()->GetProjectionMatrix());
    const Matrix4 view = ToFloats(location->GetViewMatrix());
    camera.reset();
    renderer->SetMatrices(projection, view);

    // The three members serve the drawing methods during this frame only. They must be set before
    // SetupLights, which uses the renderer unchecked, and the two pointers are reset below because
    // the renderer and the outlines do not belong to the model.
    m_renderer = renderer.get();
    m_world = WorldMatrix();
    m_outlines = &outlines;
    SetupLights();
    if (m_saddleStitched) DrawSaddleStitchedSpine();
    else DrawPerfectBindingSpine();
    // A book still opening or closing has a state between 0 and 1 and is drawn as open.
    if (m_openState == 0) DrawClosedBook();
    else DrawOpenBook();
    if (m_turning) {
        // With the bind flag set a forward turn eases and the other kinds do not; with it clear it
        // is the other way round.
        const bool ease = (m_animationKind == kTurnForward && ForwardEnd() > 0) ||
                          (m_animationKind != kTurnForward && ForwardEnd() < 0);
        DrawTurningSheet(ease ? 1 : 0);
    }
    renderer->End();
    m_renderer = nullptr;
    m_outlines = nullptr;
    // Runs for all four outlines, so areas that collected nothing in this frame are emptied and
    // stop answering the hit test.
    for (int32_t k = 0; k < kOutlineCount; ++k) ProjectOutline(k, projection, view, outlines[size_t(k)]);
}

void ZTBookViewerBook3DModel::SetupLights() {
    ZT3DCOpenGLLighting lighting;
    lighting.SetLightingEnabled(1);
    ZT3DCOpenGLAmbientLight ambient;
    ambient.SetEnabled(1);
    ambient.SetColor({0.2f, 0.2f, 0.2f});
    ambient.SetIntensity(1.0f);
    lighting.SetAmbientLight(ambient);
    ZT3DCOpenGLDirectionalLight first;
    first.SetDirection({0, 0, 1});
    first.SetDiffuseColor({1, 1, 1});
    first.SetSpecularColor({0.1f, 0.1f, 0.1f});
    lighting.AddDirectionalLight(first);
    ZT3DCOpenGLDirectionalLight second;
    second.SetDirection({1, 1, -1});
    second.SetDiffuseColor({0.5f, 0.5f, 0.5f});
    second.SetSpecularColor({1, 1, 1});
    lighting.AddDirectionalLight(second);
    m_renderer->SetLighting(lighting);
}

// Makes one mesh of the vertices, used in the order given. The vectors are taken by value and
// moved on, so a caller that needs them again passes copies. Outside a frame, or without vertices,
// nothing is drawn.
void ZTBookViewerBook3DModel::Submit(const std::shared_ptr<ZT3DITextureBuffer>& texture, std::vector<float> positions,
                                     std::vector<float> normals, std::vector<float> texcoords, int32_t faceSelector) {
    if (!m_renderer || positions.empty()) return;
    const bool textured = Textured(texture);
    ZT3DCOpenGLMesh mesh;
    // The vertices stay in model space; the world matrix kept for the frame places them.
    for (size_t i = 0; i < 16; ++i) mesh.modelMatrix[i] = double(m_world[i]);
    ZT3DCOpenGLRenderState& state = mesh.renderState;
    state.SetPolygonMode(0);
    state.SetCullMode(faceSelector);
    state.SetTextureFilter(2);
    const bool flags[7] = {false, textured, true, true, true, false, false};
    for (size_t i = 0; i < 7; ++i) state.SetFlag(i, flags[i]);
    // Must be read before the positions are moved into the mesh.
    const size_t count = positions.size() / 3;
    mesh.vertices = ZT3DCOpenGLVertexArrays(std::move(positions));
    mesh.vertices.SetNormals(std::move(normals));
    if (textured) mesh.vertices.SetTexCoords(std::move(texcoords));
    ZT3DCOpenGLMeshPart part;
    part.SetPrimitive(302);
    part.SetSize(1.0f);
    std::vector<uint32_t> indices(count);
    for (size_t i = 0; i < count; ++i) indices[i] = uint32_t(i);
    part.SetIndices(std::move(indices));
    ZT3DCOpenGLMaterialParams& material = part.Material();
    material.Clear();
    material.SetColorOnly(0);
    material.SetAmbient({1, 1, 1, 1});
    material.SetDiffuse({1, 1, 1, 1});
    material.SetSpecular({0, 0, 0, 0});
    material.SetEmission({0, 0, 0, 0});
    material.SetShininess(kShininess);
    if (textured) material.SetTexture(1, int32_t(texture->GetName()));
    mesh.parts.push_back(std::move(part));
    m_renderer->DrawMesh(mesh);
}

// Pulls the points from first up to but not including end along the sweep vector. Each point gives
// two vertices, one at either end of the segment, so consecutive points zigzag into a strip. The
// callers here all use one segment, which makes 2 x (end - first) vertices.
void ZTBookViewerBook3DModel::SweepProfile(const std::shared_ptr<ZT3DITextureBuffer>& texture,
                                           const SBookViewerSection& section, const SBookViewerVector3& sweep,
                                           const SBookViewerVector3& texSweep, int32_t segments, bool negateNormals,
                                           const SBookViewerTextureMapping& mapping, int32_t collector, size_t first,
                                           size_t end) {
    // A range beyond the section is cut back to it, and an empty one draws nothing.
    end = std::min(end, section.Count());
    if (first >= end || segments <= 0) return;
    const bool textured = Textured(texture);
    const auto& points = *section.positions;
    const auto& normals = *section.normals;
    const auto& uv = *section.texcoords;
    std::vector<float> positions, normalList, texcoords;
    const size_t vertices = (end - first) * 2 * size_t(segments);
    positions.reserve(vertices * 3);
    normalList.reserve(vertices * 3);
    if (textured) texcoords.reserve(vertices * 2);
    std::vector<SBookViewerVector3>* outline =
        collector >= 0 && m_outlines ? &(*m_outlines)[size_t(collector)] : nullptr;
    for (int32_t s = 0; s < segments; ++s) {
        const float a = float(s) / float(segments), b = float(s + 1) / float(segments);
        for (size_t i = first; i < end; ++i) {
            // A section with fewer normals than points gets zero normals for the rest instead of a
            // read past the end.
            SBookViewerVector3 n = i < normals.size() ? normals[i] : SBookViewerVector3{};
            if (negateNormals) n = {-n.x, -n.y, -n.z};
            Append(normalList, n);
            Append(normalList, n);
            const SBookViewerVector3 pa = points[i] + sweep * a, pb = points[i] + sweep * b;
            Append(positions, pa);
            Append(positions, pb);
            if (textured) {
                const SBookViewerVector3 t = i < uv.size() ? uv[i] : SBookViewerVector3{};
                texcoords.push_back(Mapped(t.x + a * texSweep.x, mapping));
                texcoords.push_back(t.y + a * texSweep.y);
                texcoords.push_back(Mapped(t.x + b * texSweep.x, mapping));
                texcoords.push_back(t.y + b * texSweep.y);
            }
            // With one segment this collects the two vertices of the first point and the two of
            // the last: the four corners ProjectOutline requires. A range of a single point leaves
            // only two, and so no clickable area.
            if (outline && ((s == 0 && i == first) || (s == segments - 1 && i == end - 1))) {
                outline->push_back(pa);
                outline->push_back(pb);
            }
        }
    }
    Submit(texture, std::move(positions), std::move(normalList), std::move(texcoords), mapping.faceSelector);
}

// The sweep runs from z = 0 to -H while v goes from 0 to 1, so the texture covers the page height
// once.
void ZTBookViewerBook3DModel::SweepModelProfile(int32_t group, int32_t slot, bool negateNormals,
                                                const SBookViewerTextureMapping& mapping) {
    const SBookViewerProfile& profile = GetProfile(group);
    SweepProfile(SlotTexture(slot), Section(profile), {0, 0, -m_height}, {0, 1, 0}, 1, negateNormals, mapping,
                 kNoCollector, 0, profile.positions.size());
}

void ZTBookViewerBook3DModel::SweepCurve(const ZTBookViewerBookPageCurve& curve, int32_t slot, bool negateNormals,
                                         const SBookViewerTextureMapping& mapping, int32_t collector) {
    SweepCurveRange(curve, slot, negateNormals, 0, int32_t(curve.Positions().size()), mapping, collector);
}

void ZTBookViewerBook3DModel::SweepCurveRange(const ZTBookViewerBookPageCurve& curve, int32_t slot,
                                              bool negateNormals, int32_t start, int32_t count,
                                              const SBookViewerTextureMapping& mapping, int32_t collector) {
    const int32_t n = int32_t(curve.Positions().size());
    // Computed before start is clamped, so a negative start shortens the range: start -2 with
    // count 5 gives points 0 to 2.
    int32_t end = start + count;
    if (!(start < n && end > 0)) return;
    start = std::max(start, 0);
    end = std::min(end, n);
    SweepProfile(SlotTexture(slot), Section(curve), {0, 0, -m_height}, {0, 1, 0}, 1, negateNormals, mapping,
                 collector, size_t(start), size_t(end));
}

// With 20 points and a ratio of 1, m is 15, because the product falls just short of 16 and is cut
// off. The inner range is points 0 to 14 and the outer one 14 to 19.
void ZTBookViewerBook3DModel::SweepTopSheet(const ZTBookViewerBookPageCurve& curve, int32_t slot, bool negateNormals,
                                            const SBookViewerTextureMapping& mapping, int32_t collector, float ratio) {
    const int32_t n = int32_t(curve.Positions().size());
    const int32_t m = ratio > 0 ? int32_t(double(n) * kInnerShare / double(ratio)) : n;
    SweepCurveRange(curve, slot, negateNormals, 0, m, mapping, kNoCollector);
    // Begins at the last point of the inner range, so the two strips share an edge and leave no
    // gap.
    SweepCurveRange(curve, slot, negateNormals, m - 1, n - (m - 1), mapping, collector);
}

// Fills the space between two sections as a block of paper: a strip joining their last points
// along the page height, and a cap at each end of that height. uA and uB are the places of the two
// sections across the thickness of the texture.
void ZTBookViewerBook3DModel::BuildSheetSolid(const SBookViewerSection& a, const SBookViewerSection& b, float uA,
                                              float uB, int32_t slot, const SBookViewerTextureMapping& edge) {
    const size_t na = a.Count(), nb = b.Count();
    if (na == 0 || nb == 0) return;
    const std::shared_ptr<ZT3DITextureBuffer> texture = SlotTexture(slot);
    const bool textured = Textured(texture);
    const float h = m_height;
    // The edge's face selector only switches this strip on or off; the strip itself is drawn with
    // selector 1. The spines pass 0 because the paper or the covers continue there.
    if (edge.faceSelector != 0) {
        const SBookViewerVector3 lastA = (*a.positions)[na - 1], lastB = (*b.positions)[nb - 1];
        // With a on the right of b this points to +y, away from the spine.
        const SBookViewerVector3 n = Unit(Cross(lastA - lastB, {0, 0, -h}));
        const std::vector<SBookViewerVector3> points{lastA, lastB}, normals{n, n}, uv{{uA, 0, 0}, {uB, 0, 0}};
        const SBookViewerTextureMapping mapping{1, edge.flip, 0, edge.scale, edge.offset};
        SweepProfile(texture, {&points, &normals, &uv}, {0, 0, -h}, {0, 1, 0}, 1, false, mapping, kNoCollector, 0, 2);
    }
    const size_t k = std::max(na, nb);
    std::vector<float> positions, normals, texcoords;
    for (size_t i = 0; i < k; ++i) {
        // When one section has fewer points, its last point is repeated. The extra triangles fan
        // out from it, and the cap stays closed.
        const size_t ia = std::min(i, na - 1), ib = std::min(i, nb - 1);
        Append(positions, (*a.positions)[ia]);
        Append(positions, (*b.positions)[ib]);
        Append(normals, {0, 0, -1});
        Append(normals, {0, 0, -1});
        if (textured) {
            const float ua = ia < a.texcoords->size() ? (*a.texcoords)[ia].x : 0;
            const float ub = ib < b.texcoords->size() ? (*b.texcoords)[ib].x : 0;
            // Across the cap u runs from uA to uB, while v comes from the sections' own u, counted
            // from the opposite end for a.
            texcoords.insert(texcoords.end(), {uA, 1 - ua, uB, ub});
        }
    }
    std::vector<float> bottom = positions;
    // Every third value from index 2 is a z, so this moves the copy down by the page height.
    for (size_t i = 2; i < bottom.size(); i += 3) bottom[i] -= h;
    // Passes copies because the second cap uses the same normals and texture coordinates. The caps
    // face opposite ways, hence the different selectors.
    Submit(texture, positions, normals, texcoords, 2);
    Submit(texture, std::move(bottom), std::move(normals), std::move(texcoords), 1);
}

void ZTBookViewerBook3DModel::DrawOpenBook() {
    const float w = m_width - m_foldLength, ratio = w / m_width, t = m_thickness, open = m_openState;
    const float fp = PositiveStackFraction(m_turning != 0), g = NegativeStackComplement(m_turning != 0);
    const bool bind = BindFlagSet();
    auto& c0 = m_curves[0];
    auto& c1 = m_curves[1];
    auto& c2 = m_curves[2];
    auto& c3 = m_curves[3];
    c0.Build(ZTBookViewerBookPageCurve::kHingedBack, w, 0, 0, open, {t, 0, 0}, 0, 1);
    // The flat cover shows only its share of the texture. With width 200 and a fold of 10 the
    // ratio is 0.95: the right cover takes u from 0 to 0.95 and the saddle-stitched fold the rest.
    // The left cover keeps its missing share at the other end, hence the offset 1 - ratio.
    SweepCurve(c0, kRightCoverSlot, false, {1, 0, 0, ratio, 0}, kNoCollector);
    c2.Build(ZTBookViewerBookPageCurve::kHinged, w, 2 * fp * t, fp * t, open, {(1 - fp) * t, 0, 0}, 0, 1);
    // During a turn slots 6 and 7 dress the moving sheet and the stacks show 4 and 5. At rest that
    // sheet lies where a forward turn starts, so the stack there shows the sheet's slot: 7 here
    // without the bind flag, 6 on the left with it.
    SweepTopSheet(c2, !m_turning && !bind ? 7 : 4, true, {2, 0, 0, ratio, 1 - ratio}, 0, ratio);
    BuildSheetSolid(Section(c0), Section(c2), 0, fp, kPaperEdgeSlot, {1, 0, 0, ratio, 1 - ratio});
    c1.Build(ZTBookViewerBookPageCurve::kHingedBack, w, 0, 0, open, {0, 0, 0}, 1, 1);
    SweepCurve(c1, kLeftCoverSlot, true, {2, 0, 0, ratio, 1 - ratio}, kNoCollector);
    c3.Build(ZTBookViewerBookPageCurve::kHinged, w, 2 * (1 - g) * t, (1 - g) * t, open, {(1 - g) * t, 0, 0}, 1, 1);
    SweepTopSheet(c3, !m_turning && bind ? 6 : 5, false, {1, 0, 0, ratio, 0}, 1, ratio);
    BuildSheetSolid(Section(c3), Section(c1), g, 1, kPaperEdgeSlot, {1, 0, 0, ratio, 0});
}

// Only the covers are clickable here, so they fill outlines 3 and 2, while the open book fills 0
// and 1. One block of paper spans the whole thickness between them.
void ZTBookViewerBook3DModel::DrawClosedBook() {
    const float w = m_width - m_foldLength, ratio = w / m_width, t = m_thickness;
    auto& c0 = m_curves[0];
    auto& c1 = m_curves[1];
    c0.Build(ZTBookViewerBookPageCurve::kHingedBack, w, 0, 0, 0, {t, 0, 0}, 0, 1);
    c1.Build(ZTBookViewerBookPageCurve::kHingedBack, w, 0, 0, 0, {0, 0, 0}, 1, 1);
    SweepTopSheet(c0, kRightCoverSlot, false, {1, 0, 0, ratio, 0}, 3, ratio);
    SweepTopSheet(c1, kLeftCoverSlot, true, {2, 0, 0, ratio, 1 - ratio}, 2, ratio);
    BuildSheetSolid(Section(c0), Section(c1), 0, 1, kPaperEdgeSlot, {1, 0, 0, 1, 0});
}

// The sign of the turn position selects the side and its size how far the sheet lies over. The two
// faces sit at the same shares of the thickness as the stacks in DrawOpenBook, so the sheet fills
// exactly the gap left there.
void ZTBookViewerBook3DModel::DrawTurningSheet(int32_t ease) {
    const float w = m_width - m_foldLength, ratio = w / m_width, t = m_thickness;
    const float turn = std::fabs(m_turnPosition);
    const int32_t mirror = m_turnPosition < 0 ? 1 : 0;
    ZTBookViewerBookPageCurve faceA, faceB;
    auto build = [&](ZTBookViewerBookPageCurve& curve, float f) {
        // The hinge is measured from the side the sheet leans to: for f = 0.22 and t = 10 it is
        // 2.2, or 7.8 when mirrored.
        const float hinge = mirror ? (1 - f) * t : f * t;
        curve.Build(ZTBookViewerBookPageCurve::kTurning, w, t, hinge, turn, {(1 - f) * t, 0, 0}, mirror, ease);
    };
    build(faceA, PositiveStackFraction(true));
    SweepCurve(faceA, 6, true, {1, 1, 0, ratio, 0}, kNoCollector);
    build(faceB, NegativeStackComplement(true));
    SweepCurve(faceB, 7, true, {2, 0, 0, ratio, 1 - ratio}, kNoCollector);
    BuildSheetSolid(Section(faceA), Section(faceB), 0, 1, kNoSlot, {1, 0, 0, 1, 0});
}

void ZTBookViewerBook3DModel::DrawPerfectBindingSpine() {
    // The profiles are empty until Configure has run.
    if (GetProfile(1).positions.empty()) return;
    SweepModelProfile(1, kSpineSlot, false, {1, 1, 0, 1, 0});
    SweepModelProfile(2, kSpineSlot, true, {2, 1, 0, 1, 0});
    BuildSheetSolid(Section(GetProfile(1)), Section(GetProfile(2)), 0, 1, kNoSlot, {0, 0, 0, 1, 0});
}

// There is no separate spine texture here: the covers themselves run round the fold. The paper
// inside is two blocks between the arc and the middle of the spine, each taking half of the edge
// texture.
void ZTBookViewerBook3DModel::DrawSaddleStitchedSpine() {
    if (GetProfile(1).positions.empty()) return;
    SweepModelProfile(1, kRightCoverSlot, false, {1, 1, 0, 1, 0});
    SweepModelProfile(2, kLeftCoverSlot, true, {2, 0, 0, 1, 0});
    BuildSheetSolid(Section(GetProfile(3)), Section(GetProfile(4)), 0, 0.5f, kPaperEdgeSlot, {0, 0, 0, 1, 0});
    BuildSheetSolid(Section(GetProfile(5)), Section(GetProfile(6)), 0.5f, 1, kPaperEdgeSlot, {0, 0, 0, 1, 0});
}

void ZTBookViewerBook3DModel::ProjectOutline(int32_t index, const std::array<float, 16>& projection,
                                             const std::array<float, 16>& view,
                                             const std::vector<SBookViewerVector3>& corners) {
    auto& out = m_pageOutlines.at(size_t(index));
    // Cleared before the count is checked, so an area without four corners does not keep its old
    // place.
    out.clear();
    if (corners.size() != 4) return;
    const Matrix4 world = WorldMatrix();
    const float vw = float(m_viewportWidth), vh = float(m_viewportHeight);
    for (const auto& p : corners) {
        std::array<float, 3> q = Transform({p.x, p.y, p.z}, world);
        q = Transform(q, view);
        q = Transform(q, projection);
        // Maps -1 to 1 onto the viewport with y pointing down: at 800 by 600 the point (0.5, 0.5)
        // lands on (600, 150).
        out.push_back({q[0] * (vw / 2) + vw / 2, q[1] * (-vh / 2) + vh / 2});
    }
}

} // namespace Zantor
