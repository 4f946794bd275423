#pragma once
// The shaders of the 3D renderer: one draw pipeline (per-mesh state, vertices, then per part material,
// projection, lights, clip planes and model matrix) whose steps each shader fills in. The fixed-function
// shader does it all with the fixed pipeline; the GLSL shader builds four program variants behind a
// generated define header and reads matrices, clip planes and material colours from the fixed state.
#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "framework/foundation/ZTString.h"
#include "framework/gl/ZT3DCOpenGLMesh.h"

namespace Zantor {

class ZT3DCOpenGLShaderProgram;

using ZT3DRendererInfoPtr = std::shared_ptr<ZT3DCOpenGLRendererInfo>;

class ZT3DIOpenGLShader {
public:
    virtual ~ZT3DIOpenGLShader() = default;
    virtual int32_t GetKey() const = 0;
    virtual void DrawBufferMesh(const ZT3DRendererInfoPtr& info, const ZT3DCOpenGLBufferMesh& mesh) = 0;
    virtual void DrawMesh(const ZT3DRendererInfoPtr& info, const ZT3DCOpenGLMesh& mesh) = 0;
    virtual void DrawImageRect(const ZT3DRendererInfoPtr& info, const ZT3DCOpenGLImageRect& rect) = 0;
};

class ZT3DCOpenGLShaderBase : public ZT3DIOpenGLShader {
public:
    void DrawBufferMesh(const ZT3DRendererInfoPtr& info, const ZT3DCOpenGLBufferMesh& mesh) override;
    void DrawMesh(const ZT3DRendererInfoPtr& info, const ZT3DCOpenGLMesh& mesh) override;
    void DrawImageRect(const ZT3DRendererInfoPtr& info, const ZT3DCOpenGLImageRect& rect) override;

protected:
    virtual bool Prepare(const ZT3DRendererInfoPtr& info) = 0;
    virtual void Finish() = 0;
    // False skips the part.
    virtual bool SetupMaterial(const ZT3DCOpenGLMaterialParams& material, const ZT3DCOpenGLRenderState& state) = 0;
    virtual void ApplyLights(const ZT3DCOpenGLLighting& lighting) = 0;
    virtual void SetProjection(const ZT3DCOpenGLRendererInfo& info, bool screenSpace) = 0;
    virtual void ApplyClipPlanes(const std::vector<ZT3DClipPlane>& planes) = 0;
    virtual void SetModelMatrix(const ZT3DMatrix4f& model) = 0;

    // The steps both kinds of shader take alike, on the view matrix they keep.
    static void LoadProjection(const ZT3DCOpenGLRendererInfo& info, bool screenSpace, ZT3DMatrix4f& view);
    static void LoadClipPlanes(const std::vector<ZT3DClipPlane>& planes, const ZT3DMatrix4f& view);
    static void LoadModelMatrix(const ZT3DMatrix4f& view, const ZT3DMatrix4f& model);

private:
    void DrawParts(const ZT3DRendererInfoPtr& info, const ZT3DCOpenGLMeshBase& mesh);
    static void SetMeshState(const ZT3DCOpenGLRenderState& state);
    static void EndMesh();
    static void DrawPart(const ZT3DCOpenGLMeshPart& part);
};

// The default shader, key 0.
class ZT3DCOpenGLGLShaderFix : public ZT3DCOpenGLShaderBase {
public:
    int32_t GetKey() const override { return 0; }

protected:
    bool Prepare(const ZT3DRendererInfoPtr&) override { return true; }
    void Finish() override;
    bool SetupMaterial(const ZT3DCOpenGLMaterialParams& material, const ZT3DCOpenGLRenderState& state) override;
    void ApplyLights(const ZT3DCOpenGLLighting& lighting) override;
    void SetProjection(const ZT3DCOpenGLRendererInfo& info, bool screenSpace) override {
        LoadProjection(info, screenSpace, m_view);
    }
    void ApplyClipPlanes(const std::vector<ZT3DClipPlane>& planes) override { LoadClipPlanes(planes, m_view); }
    void SetModelMatrix(const ZT3DMatrix4f& model) override { LoadModelMatrix(m_view, model); }

private:
    ZT3DMatrix4f m_view = kZT3DIdentity;
};

class ZT3DCOpenGLShader : public ZT3DCOpenGLShaderBase {
public:
    enum Variant { kPlain = 0, kTextured = 1, kLit = 2, kLitTextured = 3 };

    ZT3DCOpenGLShader(int32_t key, const ZTString& vertexSource, const ZTString& fragmentSource)
        : m_key(key), m_vertexSource(vertexSource), m_fragmentSource(fragmentSource) {}

    int32_t GetKey() const override { return m_key; }

    // The define header a variant is compiled behind.
    static ZTString MakeHeader(int32_t texture, int32_t light, int32_t pointLights, int32_t directionalLights);
    const ZTString& GetVertexSource() const { return m_vertexSource; }
    const ZTString& GetFragmentSource() const { return m_fragmentSource; }
    const std::shared_ptr<ZT3DCOpenGLShaderProgram>& GetProgram(int32_t variant) const {
        return m_programs.at(size_t(variant));
    }
    // (point, directional) the lit variants were built for.
    std::pair<int32_t, int32_t> GetLightCounts() const { return m_lightCounts; }

protected:
    bool Prepare(const ZT3DRendererInfoPtr& info) override;
    void Finish() override;
    bool SetupMaterial(const ZT3DCOpenGLMaterialParams& material, const ZT3DCOpenGLRenderState& state) override;
    void ApplyLights(const ZT3DCOpenGLLighting& lighting) override;
    virtual void ApplyMaterial(const ZT3DCOpenGLMaterialParams& material, bool lighting) = 0;

    ZT3DMatrix4f m_view = kZT3DIdentity;

private:
    void BuildVariant(int32_t variant, int32_t pointLights, int32_t directionalLights);

    int32_t m_key;
    ZTString m_vertexSource;
    ZTString m_fragmentSource;
    std::pair<int32_t, int32_t> m_lightCounts{0, 0};
    std::array<std::shared_ptr<ZT3DCOpenGLShaderProgram>, 4> m_programs;
    std::shared_ptr<ZT3DCOpenGLShaderProgram> m_current;
};

// The GLSL shader with its inputs set as fixed-function state.
class ZT3DCOpenGLGLShader : public ZT3DCOpenGLShader {
public:
    using ZT3DCOpenGLShader::ZT3DCOpenGLShader;

protected:
    void SetProjection(const ZT3DCOpenGLRendererInfo& info, bool screenSpace) override {
        LoadProjection(info, screenSpace, m_view);
    }
    void ApplyClipPlanes(const std::vector<ZT3DClipPlane>& planes) override { LoadClipPlanes(planes, m_view); }
    void SetModelMatrix(const ZT3DMatrix4f& model) override { LoadModelMatrix(m_view, model); }
    void ApplyMaterial(const ZT3DCOpenGLMaterialParams& material, bool lighting) override;
};

} // namespace Zantor
