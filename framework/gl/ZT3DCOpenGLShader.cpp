/*
 * Draws meshes and image rectangles in a fixed sequence: Prepare, mesh state, vertex arrays, then
 * for each part the material, projection, lights, clip planes, model matrix and the draw itself,
 * and at last the clean-up. The base class holds that sequence, and the derived shaders fill in
 * its steps, one with fixed-function GL and one with GLSL programs. The GLSL shader keeps four
 * program variants, textured or not and lit or not, and the material step picks the one that the
 * later steps of the part use. The order matters, because lights and planes depend on the view
 * matrix chosen by the projection step.
 */
#include "framework/gl/ZT3DCOpenGLShader.h"

#include <algorithm>

#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/gl/ZT3DCOpenGLLightParams.h"
#include "framework/gl/ZT3DCOpenGLShaderProgram.h"
#include "framework/gl/ZT3DCOpenGLVertexBuffer.h"
#include "framework/gl/ZTGLCall.h"

namespace Zantor {

namespace gl = ZTGLCall;

namespace {

constexpr size_t kMaxClipPlanes = 6;

// The image rectangle's corners: texture coordinates and the fan through them.
const std::vector<float> kRectTexCoords = {-1, 0, 0, 0, -1, 1, 0, 1};
// Corners are numbered bottom left, bottom right, top left, top right, so 0, 1, 3, 2 walks round
// the rectangle counter-clockwise. With positive sizes it therefore faces front and survives the
// back-face culling set in DrawImageRect.
const std::vector<uint32_t> kRectIndices = {0, 1, 3, 2};

// Column-major product a·b: the element at (row, col) is stored at col * 4 + row, and a vector is
// transformed by b first, then by a.
ZT3DMatrix4f Multiply(const ZT3DMatrix4f& a, const ZT3DMatrix4f& b) {
    ZT3DMatrix4f m{};
    for (size_t col = 0; col < 4; ++col)
        for (size_t row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (size_t k = 0; k < 4; ++k) s += a[k * 4 + row] * b[col * 4 + k];
            m[col * 4 + row] = s;
        }
    return m;
}

} // namespace

uint32_t ZT3DPrimitiveMode(int32_t code) {
    switch (code) {
    case 101: return GL_POINTS;
    case 201: return GL_LINES;
    case 202: return GL_LINE_STRIP;
    case 203: return GL_LINE_LOOP;
    case 302: return GL_TRIANGLE_STRIP;
    case 303: return GL_TRIANGLE_FAN;
    case 304: return GL_QUADS;
    case 305: return GL_QUAD_STRIP;
    default: return GL_TRIANGLES;
    }
}

void ZT3DCOpenGLRenderState::ApplyTextureFilter() const {
    GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
    // Magnification has no mipmap modes, so choice 2 changes only the minifying filter and leaves
    // the other linear.
    if (m_textureFilter == 0) minFilter = magFilter = GL_NEAREST;
    else if (m_textureFilter == 2) minFilter = GL_LINEAR_MIPMAP_LINEAR;
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

// Also hands back the view matrix that fits the projection. Screen-space meshes are already in
// viewport units, so they get the identity instead of the camera.
void ZT3DCOpenGLShaderBase::LoadProjection(const ZT3DCOpenGLRendererInfo& info, bool screenSpace,
                                           ZT3DMatrix4f& view) {
    gl::glMatrixMode(GL_PROJECTION);
    gl::glLoadMatrixf(screenSpace ? info.projection2D.data() : info.projection.data());
    view = screenSpace ? kZT3DIdentity : info.view;
}

void ZT3DCOpenGLShaderBase::LoadClipPlanes(const std::vector<ZT3DClipPlane>& planes, const ZT3DMatrix4f& view) {
    gl::DisableUserPlanes();
    gl::glMatrixMode(GL_MODELVIEW);
    // GL transforms a plane by the inverse of the modelview matrix current at glClipPlane. Loading
    // the view alone makes the equations count as world space; with a model matrix loaded they
    // would move with the mesh.
    gl::glLoadMatrixf(view.data());
    // GL guarantees six planes; further ones are left out.
    for (size_t i = 0; i < std::min(planes.size(), kMaxClipPlanes); ++i) {
        // GL keeps points where the equation is at least 0, hence the negated d: the plane {0, 0,
        // 1, 5} becomes z - 5 >= 0 and keeps z from 5 upwards.
        const GLdouble equation[4] = {planes[i][0], planes[i][1], planes[i][2], -planes[i][3]};
        gl::glClipPlane(GLenum(GL_CLIP_PLANE0 + i), equation);
        gl::glEnable(GLenum(GL_CLIP_PLANE0 + i));
    }
}

// Replaces the modelview matrix, so it has to follow the clip planes, which need the view alone.
void ZT3DCOpenGLShaderBase::LoadModelMatrix(const ZT3DMatrix4f& view, const ZT3DMatrix4f& model) {
    const ZT3DMatrix4f m = Multiply(view, model);
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadMatrixf(m.data());
}

void ZT3DCOpenGLShaderBase::SetMeshState(const ZT3DCOpenGLRenderState& state) {
    if (state.GetPolygonMode() == 0) gl::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    else if (state.GetPolygonMode() == 1) gl::glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (state.GetCullMode() == 0) {
        gl::glDisable(GL_CULL_FACE);
    } else if (state.GetCullMode() == 1 || state.GetCullMode() == 2) {
        gl::glEnable(GL_CULL_FACE);
        gl::glCullFace(state.GetCullMode() == 1 ? GL_BACK : GL_FRONT);
    }
    if (state.TestFlag(ZT3DCOpenGLRenderState::kDepthTest)) gl::glEnable(GL_DEPTH_TEST);
    else gl::glDisable(GL_DEPTH_TEST);
    if (state.TestFlag(ZT3DCOpenGLRenderState::kStencil)) {
        // Each pixel is written once until the stencil is cleared again.
        gl::glEnable(GL_STENCIL_TEST);
        gl::glStencilFunc(GL_EQUAL, 0, 0xFFFFFFFFu);
        // Only a fragment that passes both tests raises the count from 0 to 1. One that fails the
        // depth test leaves it at 0, so a later fragment can still write that pixel.
        gl::glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        gl::glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl::glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    } else {
        gl::glDisable(GL_STENCIL_TEST);
    }
    const GLenum offsets[] = {GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_POINT};
    if (state.TestFlag(ZT3DCOpenGLRenderState::kPolygonOffset)) {
        gl::glPolygonOffset(GLfloat(state.GetParameter(1)), GLfloat(state.GetParameter(2)));
        for (GLenum o : offsets) gl::glEnable(o);
    } else {
        for (GLenum o : offsets) gl::glDisable(o);
    }
}

// Culling and polygon offset stay as the mesh set them; the next SetMeshState or the renderer's
// End changes them.
void ZT3DCOpenGLShaderBase::EndMesh() {
    gl::DisableVertexArrays();
    gl::glDisable(GL_DEPTH_TEST);
    gl::glDisable(GL_STENCIL_TEST);
    gl::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void ZT3DCOpenGLShaderBase::DrawPart(const ZT3DCOpenGLMeshPart& part) {
    const GLenum mode = ZT3DPrimitiveMode(part.GetPrimitive());
    if (part.GetSize() > 0.01f) {
        gl::glPointSize(part.GetSize());
        gl::glLineWidth(part.GetSize());
    }
    // A GPU index buffer takes precedence over the part's own list, and a part with neither draws
    // nothing. With a buffer bound, the null pointer means byte offset 0 within it.
    if (part.GetIndexBuffer() != 0) {
        gl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, part.GetIndexBuffer());
        gl::glDrawElements(mode, part.GetIndexCount(), GL_UNSIGNED_INT, nullptr);
        // Later client-side index lists must not read through the buffer.
        gl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else if (!part.GetIndices().empty()) {
        gl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl::glDrawElements(mode, GLsizei(part.GetIndices().size()), GL_UNSIGNED_INT, part.GetIndices().data());
    }
}

void ZT3DCOpenGLShaderBase::DrawParts(const ZT3DRendererInfoPtr& info, const ZT3DCOpenGLMeshBase& mesh) {
    const ZT3DCOpenGLRenderState& state = mesh.renderState;
    const ZT3DMatrix4f model = ZT3DToFloats(mesh.modelMatrix);
    for (const ZT3DCOpenGLMeshPart& part : mesh.parts) {
        // Comes first because it selects the program that ApplyLights later writes to. A part
        // whose material cannot be set up is skipped, and the remaining parts are still drawn.
        if (!SetupMaterial(part.Material(), state)) continue;
        // Same condition as the lit variant in SetupMaterial, so the lights sent match the program
        // chosen.
        const bool lit = state.TestFlag(ZT3DCOpenGLRenderState::kLighting) && !part.Material().IsColorOnly();
        const ZT3DCOpenGLLighting lighting = info->lighting.CopyForPart(lit);
        SetProjection(*info, state.TestFlag(ZT3DCOpenGLRenderState::kScreenSpace));
        ApplyLights(lighting);
        ApplyClipPlanes(info->clipPlanes);
        SetModelMatrix(model);
        DrawPart(part);
    }
    EndMesh();
    Finish();
}

void ZT3DCOpenGLShaderBase::DrawMesh(const ZT3DRendererInfoPtr& info, const ZT3DCOpenGLMesh& mesh) {
    if (!Prepare(info)) return;
    SetMeshState(mesh.renderState);
    // Set once for the whole mesh: every part indexes into these same arrays.
    gl::SetSeparateVertexArrays(mesh.vertices.GetPositions(), mesh.vertices.GetNormals(),
                                mesh.vertices.GetTexCoords());
    DrawParts(info, mesh);
}

void ZT3DCOpenGLShaderBase::DrawBufferMesh(const ZT3DRendererInfoPtr& info, const ZT3DCOpenGLBufferMesh& mesh) {
    // Nothing to bind: nothing is drawn.
    if (!mesh.vertexBuffer) return;
    if (!Prepare(info)) return;
    SetMeshState(mesh.renderState);
    gl::SetInterleavedVertexArrays(*mesh.vertexBuffer);
    DrawParts(info, mesh);
}

void ZT3DCOpenGLShaderBase::DrawImageRect(const ZT3DRendererInfoPtr& info, const ZT3DCOpenGLImageRect& rect) {
    if (!Prepare(info)) return;
    ZT3DCOpenGLMeshPart part;
    part.SetPrimitive(303);
    part.SetIndices(kRectIndices);
    ZT3DCOpenGLMaterialParams& material = part.Material();
    material.Clear();
    material.SetColorOnly(1);
    material.SetDiffuse({1, 1, 1, rect.opacity});
    material.SetTexture(1, int32_t(rect.texture));
    // Slot 4 is a switch rather than a texture name; the GLSL shader passes it on as ZTGLspadd.
    material.SetTexture(4, 1);
    const float x0 = float(rect.x), y0 = float(rect.y), x1 = float(rect.x + rect.width),
                y1 = float(rect.y + rect.height);
    // Order matches kRectTexCoords. For x = 10, y = 20, width 100 and height 50 the corners are
    // (10, 20), (110, 20), (10, 70) and (110, 70).
    const std::vector<float> positions = {x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0};
    gl::SetSeparateVertexArrays(positions, {}, kRectTexCoords);
    ZT3DCOpenGLRenderState state;
    state.SetFlag(ZT3DCOpenGLRenderState::kLighting, false);
    // Linear filtering reads only the base level, so the image's texture needs no mipmaps.
    state.SetTextureFilter(1);
    if (SetupMaterial(material, state)) {
        // Set outright instead of through SetMeshState, since an earlier mesh may have left other
        // values. With the depth test off, the image covers what was drawn before it.
        gl::glPointSize(1.0f);
        gl::glLineWidth(1.0f);
        gl::glDisable(GL_DEPTH_TEST);
        gl::glDisable(GL_STENCIL_TEST);
        gl::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        gl::glEnable(GL_CULL_FACE);
        gl::glCullFace(GL_BACK);
        for (GLenum o : {GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_POINT}) gl::glDisable(o);
        SetProjection(*info, true);
        ApplyLights(ZT3DCOpenGLLighting());
        SetModelMatrix(kZT3DIdentity);
        DrawPart(part);
    }
    gl::DisableVertexArrays();
    Finish();
}

// Switches off what SetupMaterial may have enabled for the last part, so that it does not reach
// later drawing.
void ZT3DCOpenGLGLShaderFix::Finish() {
    gl::glDisable(GL_LIGHTING);
    gl::glDisable(GL_ALPHA_TEST);
}

bool ZT3DCOpenGLGLShaderFix::SetupMaterial(const ZT3DCOpenGLMaterialParams& material,
                                          const ZT3DCOpenGLRenderState& state) {
    ZT3DColor4 c = material.GetDiffuse();
    const GLuint texture = GLuint(material.GetTexture(1));
    // False for name 0 and for deleted textures, which are then drawn in the plain diffuse colour.
    if (gl::glIsTexture(texture)) {
        // White keeps the texture's own colours when the two are multiplied; the diffuse alpha
        // stays, and carries the opacity of an image rectangle.
        c[0] = c[1] = c[2] = 1.0f;
        gl::glEnable(GL_TEXTURE_2D);
        gl::glActiveTexture(GL_TEXTURE0);
        gl::glBindTexture(GL_TEXTURE_2D, texture);
        state.ApplyTextureFilter();
    } else {
        gl::glDisable(GL_TEXTURE_2D);
    }
    if (!state.TestFlag(ZT3DCOpenGLRenderState::kLighting) || material.IsColorOnly()) {
        gl::glDisable(GL_LIGHTING);
        gl::glColor4fv(c.data());
    } else {
        gl::glEnable(GL_LIGHTING);
        ApplyFixedMaterial(material, true);
    }
    if (state.TestFlag(ZT3DCOpenGLRenderState::kAlphaTest)) {
        gl::glEnable(GL_ALPHA_TEST);
        // Strictly greater: with a reference of 0.5, a fragment of alpha 0.5 is dropped.
        gl::glAlphaFunc(GL_GREATER, GLclampf(state.GetParameter(0)));
    } else {
        gl::glDisable(GL_ALPHA_TEST);
    }
    return true;
}

void ZT3DCOpenGLGLShaderFix::ApplyLights(const ZT3DCOpenGLLighting& lighting) { ApplyFixedLighting(lighting, m_view); }

// The result must lead the source text, because GLSL wants #version ahead of everything but
// comments and white space.
ZTString ZT3DCOpenGLShader::MakeHeader(int32_t texture, int32_t light, int32_t pointLights, int32_t directionalLights) {
    ZTString header;
    ZTString::Format(header,
                     ZTString("#version %s\r\n#define _USE_TEXTURE_ %d\r\n#define _USE_LIGHT_ %d\r\n"
                              "#define _USE_POINTLIGHTNUM_ %d\r\n#define _USE_DIRLIGHTNUM_ %d\r\n"),
                     gl::GetDefaultGLSLVersion(), texture, light, pointLights, directionalLights);
    return header;
}

void ZT3DCOpenGLShader::BuildVariant(int32_t variant, int32_t pointLights, int32_t directionalLights) {
    // Bit 0 of the variant means textured and the bit above it lit: 3 gives texture 1 and light 1,
    // 2 gives texture 0 and light 1.
    const ZTString header = MakeHeader(variant & 1, variant >> 1, pointLights, directionalLights);
    ZTString vertex = header, fragment = header;
    vertex.Append(m_vertexSource);
    fragment.Append(m_fragmentSource);
    m_programs[size_t(variant)] = ZT3DCOpenGLShaderProgram::Create(vertex, fragment);
}

// Light counts are compiled into the lit programs, so a change in them rebuilds those two, while
// the unlit pair is kept. Going from one point light to two costs two builds; moving a light costs
// none. A slot left empty by a build is tried again at the next draw.
bool ZT3DCOpenGLShader::Prepare(const ZT3DRendererInfoPtr& info) {
    if (!info) return false;
    // The program declares room for eight lights of a kind; the light block sends no more.
    const auto counts = ZT3DCappedLightCounts(info->lighting);
    if (!m_programs[kPlain] || !m_programs[kTextured]) {
        BuildVariant(kPlain, 0, 0);
        BuildVariant(kTextured, 0, 0);
    }
    if (!m_programs[kLit] || !m_programs[kLitTextured] || counts != m_lightCounts) {
        m_lightCounts = counts;
        BuildVariant(kLit, counts.first, counts.second);
        BuildVariant(kLitTextured, counts.first, counts.second);
    }
    return true;
}

void ZT3DCOpenGLShader::Finish() {
    if (!m_current || !m_current->GetProgram()) return;
    GLint current = 0;
    gl::glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // Unbinds only this shader's own program; if another one has become current, it is left in
    // place.
    if (GLuint(current) == m_current->GetProgram()) gl::glUseProgram(0);
}

bool ZT3DCOpenGLShader::SetupMaterial(const ZT3DCOpenGLMaterialParams& material, const ZT3DCOpenGLRenderState& state) {
    const bool lighting = state.TestFlag(ZT3DCOpenGLRenderState::kLighting);
    const bool lit = lighting && !material.IsColorOnly();
    // The two choices add up to an index: a non-zero diffuse texture on a lit part gives kTextured
    // + kLit, the kLitTextured program.
    const int32_t variant = (material.GetTexture(1) != 0 ? kTextured : kPlain) + (lit ? kLit : 0);
    m_current = m_programs[size_t(variant)];
    if (!m_current || !m_current->Use()) return false;
    // Passes the state's flag rather than lit, so a colour-only part still arrives here with
    // lighting on.
    ApplyMaterial(material, lighting);

    ZT3DCOpenGLUniformValues values;
    bool present[3] = {false, false, false};
    for (int32_t slot = 0; slot < 3; ++slot) {
        // Material slots 1 to 3 go to texture units 0 to 2. The sampler values set below are these
        // unit numbers, not texture names.
        const GLuint texture = GLuint(material.GetTexture(size_t(slot + 1)));
        if (!gl::glIsTexture(texture)) continue;
        gl::glActiveTexture(GLenum(GL_TEXTURE0 + slot));
        gl::glBindTexture(GL_TEXTURE_2D, texture);
        state.ApplyTextureFilter();
        present[slot] = true;
    }
    values.SetInt("ZTGLdiffusemap", 0);
    values.SetInt("ZTGLspheremap", 1);
    values.SetInt("ZTGLtoonmap", 2);
    values.SetInt("ZTGLisdiffusetex", present[0]);
    values.SetInt("ZTGLisspheretex", present[1]);
    values.SetInt("ZTGListoontex", present[2]);
    values.SetInt("ZTGLspadd", material.GetTexture(4) != 0);
    values.SetInt("ZTGLisusematerial", material.IsColorOnly() ? 0 : 1);
    values.SetInt("ZTGLshading", material.GetTexture(5));
    values.SetMatrix3("ZTGLmatRotate", {1, 0, 0, 0, 1, 0, 0, 0, 1});
    values.SetFloat("ZTGLtoonfaultlist[0]", 0.33f);
    values.SetFloat("ZTGLtoonfaultlist[1]", 0.66f);
    // The loop may end on another unit, and later texture calls expect unit 0.
    gl::glActiveTexture(GL_TEXTURE0);
    values.SetFloat("ZTGLu_AlphaRef",
                    state.TestFlag(ZT3DCOpenGLRenderState::kAlphaTest) ? float(state.GetParameter(0)) : -1.0f);
    return m_current->ApplyParams(values);
}

void ZT3DCOpenGLShader::ApplyLights(const ZT3DCOpenGLLighting& lighting) {
    if (m_current) m_current->ApplyLights(lighting, m_view);
}

void ZT3DCOpenGLGLShader::ApplyMaterial(const ZT3DCOpenGLMaterialParams& material, bool lighting) {
    ApplyFixedMaterial(material, lighting);
}

} // namespace Zantor
