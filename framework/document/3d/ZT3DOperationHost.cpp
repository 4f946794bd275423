/*
 * Keeps one host object behind g_host, starts its engine on request and passes calls on to the
 * operation. Create3DOperationHost only stores a path and an operation; Get3DOperationHost later
 * makes the GL context and initializes the operation, and Shutdown3DOperationHost undoes the two
 * in reverse order. The forwarding methods check for an operation, many also for handle -1, and
 * when the check fails they return a fixed value or leave their outputs untouched. Setting parts,
 * mannequin values or facial expressions and loading a file also hold the context current around
 * the call, while drawing uses its own multisample bracket.
 */
#include "framework/document/3d/ZT3DOperationHost.h"

#include "framework/foundation/ZTFilePath.h"
#include "framework/gl/ZTGLOffscreen.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
// Owning raw pointer. A non-null value only means that a host is installed; whether its engine has
// started is told by the host's m_context.
ZTOpenGLOffscreen* g_host = nullptr;

// Takes the pointer by reference so that the host's own m_context becomes null, which is how the
// rest of the code sees that no engine is running. Pass release as true only for a context that
// was initialized; one whose initialization failed is just freed.
void FreeContext(ZTGLOffscreen*& context, bool release) {
    if (!context) return;
    if (release) ZTGLOffscreenRelease(context);
    ZTGLOffscreenFree(context);
    context = nullptr;
}
} // namespace

ZTOpenGLOffscreen::ZTOpenGLOffscreen(const ZTString& resourcePath, const std::shared_ptr<ZT3DOperationBase>& operation)
    : m_operation(operation), m_resourcePath(resourcePath) {}

// Does not free m_context, which is a raw pointer. The context has to be gone before a host is
// deleted, as Shutdown3DOperationHost arranges.
ZTOpenGLOffscreen::~ZTOpenGLOffscreen() = default;

void Create3DOperationHost(const ZTString& resourcePath, const std::shared_ptr<ZT3DOperationBase>& operation) {
    // A host still installed without its context is replaced; one that is ready is left to its shutdown.
    if (g_host && !g_host->GetContext()) delete g_host;
    g_host = new ZTOpenGLOffscreen(resourcePath, operation);
}

// Starts the engine on the first call and returns the same host at once on later ones. After a
// failed start m_context is null again while the host stays installed, so the next call tries the
// whole start again.
ZTOpenGLOffscreen* Get3DOperationHost() {
    // A host without an operation is installed here and null is returned below. It has no context,
    // so a later Create3DOperationHost replaces it.
    if (!g_host) g_host = new ZTOpenGLOffscreen(ZTString(), nullptr);
    ZTOpenGLOffscreen& host = *g_host;
    if (host.m_context) return g_host;
    if (!host.m_operation) return nullptr;
    host.m_context = ZTGLOffscreenCreate();
    if (!host.m_context) return nullptr;
    // The two start calls are read in the same sense: 0 means failure, both here and for the
    // operation's Initialize below. Both are given the same 512 x 512 size.
    if (ZTGLOffscreenInitialize(host.m_context, nullptr, SIZE{512, 512}) == 0) {
        FreeContext(host.m_context, false);
        return nullptr;
    }
    // The context already exists when the operation initializes, and it is kept only if that
    // succeeds. Shutdown relies on this when it takes a non-null context to mean that Terminate is
    // due.
    if (host.m_operation->Initialize(host.m_resourcePath, 512, 512) != 0) return g_host;
    FreeContext(host.m_context, true);
    return nullptr;
}

ZTOpenGLOffscreen* GetCurrent3DOperation() { return g_host && g_host->GetContext() ? g_host : nullptr; }

// Does nothing when no host is installed, so a second call is harmless. A host that never got its
// context is deleted without Terminate, because its operation was not left initialized.
void Shutdown3DOperationHost() {
    if (!g_host) return;
    if (g_host->m_context) {
        const std::shared_ptr<ZT3DOperationBase> operation = g_host->m_operation;
        // Terminate comes before the context is released, so the operation ends while its context
        // still exists.
        if (operation) operation->Terminate();
        FreeContext(g_host->m_context, true);
    }
    delete g_host;
    g_host = nullptr;
}

// Needs only an operation, not a started engine. Without one the vector keeps what the caller put
// in it, so fill it beforehand.
void GetNodeVector(const S3DNodeTransform& record, float* vector) {
    if (g_host && g_host->GetOperation()) g_host->GetOperation()->GetNodeVector(record, vector);
}

void GetDefaultNodeNames(ZTString& defaultName, ZTString& preferred) {
    if (g_host && g_host->GetOperation()) g_host->GetOperation()->GetDefaultNodeNames(defaultName, preferred);
}

int32_t ZTOpenGLOffscreen::Begin() { return m_context ? ZTGLOffscreenBegin(m_context) : 0; }

void ZTOpenGLOffscreen::End() {
    if (m_context) ZTGLOffscreenEnd(m_context);
}

// Reads inside a plain Begin and End pair, whereas ReadBackViewEx passes its multisample value to
// the begin, the read and the end alike. Without a context or an image the call returns early and
// the image is left as it was.
void ZTOpenGLOffscreen::ReadBackView(const std::shared_ptr<ZTVOffscreen>& image) {
    if (!m_context || !image) return;
    Begin();
    ZTGLOffscreenReadPixels(m_context, image, 0, 1);
    End();
}

void ZTOpenGLOffscreen::ReadBackViewEx(const std::shared_ptr<ZTVOffscreen>& image, int32_t multisample) {
    if (!m_context || !image) return;
    ZTGLOffscreenBeginEx(m_context, multisample);
    ZTGLOffscreenReadPixels(m_context, image, 1, multisample);
    ZTGLOffscreenEndEx(m_context, multisample);
}

// The stored stamp starts at 0, so a first call with 0 reports no change. Stamps 7, 7, 9 on a new
// host give 1, 0, 1.
int32_t ZTOpenGLOffscreen::SetCurrentOwner(int64_t stamp) {
    if (stamp == m_owner) return 0;
    m_owner = stamp;
    return 1;
}

// ---- forwarding --------------------------------------------------------------------------------------------

namespace {
// The GL context current around a call.
class SContextScope {
public:
    // Begin's result is not checked; on a host without a context Begin and End both do nothing,
    // and the guarded call still runs.
    explicit SContextScope(ZTOpenGLOffscreen& host) : m_host(host) { m_host.Begin(); }
    ~SContextScope() { m_host.End(); }

private:
    ZTOpenGLOffscreen& m_host;
};
} // namespace

// Expands to a bare return when the value is left empty, which is how the void methods use it. It
// is an if without braces, so write it as a statement of its own.
#define ZT_NEEDS_OPERATION(value) \
    if (!m_operation) return value
// Reads a variable named handle from the method that uses it, so that parameter must keep its
// name. Only -1 is stopped; other handles, known or not, reach the operation.
#define ZT_NEEDS_MODEL(value) \
    if (!m_operation || handle == -1) return value

void ZTOpenGLOffscreen::SetModelRootTranslations(int32_t handle, const float* root, const float* skeletonRoot) {
    ZT_NEEDS_MODEL();
    m_operation->SetModelRootTranslation(handle, root);
    m_operation->SetModelSkeletonRootTranslation(handle, skeletonRoot);
}

void ZTOpenGLOffscreen::ApplyLegacyNodeRotation(int32_t handle, ZT3DNodeTransformMap& nodes) {
    ZT_NEEDS_MODEL();
    m_operation->ApplyLegacyNodeRotation(handle, nodes);
}

// With ask at 0 the angle is not passed on and the answer is 1. The guard comes first, so handle
// -1 gives 0 whatever ask is.
int32_t ZTOpenGLOffscreen::SetObjectAngle(int32_t handle, int32_t value, int32_t ask) {
    ZT_NEEDS_MODEL(0);
    return ask ? m_operation->SetObjectAngle(handle, value) : 1;
}

void ZTOpenGLOffscreen::RebuildModel(int32_t handle) {
    ZT_NEEDS_MODEL();
    m_operation->RebuildModel(handle);
}

int32_t ZTOpenGLOffscreen::HasNnbNodes(int32_t handle) {
    ZT_NEEDS_MODEL(0);
    return m_operation->HasNnbNodes(handle);
}

void ZTOpenGLOffscreen::SetViewportSize(int32_t width, int32_t height) {
    ZT_NEEDS_OPERATION();
    m_operation->SetViewportSize(width, height);
}

void ZTOpenGLOffscreen::SetViewportRect(int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                                        int32_t bottom) {
    ZT_NEEDS_OPERATION();
    m_operation->SetViewportRect(width, height, left, top, right, bottom);
}

void ZTOpenGLOffscreen::SetFrustum(const float* frustum) {
    ZT_NEEDS_OPERATION();
    m_operation->SetFrustum(frustum);
}

void ZTOpenGLOffscreen::SetCamera(const float* position, const float* target, const float* up) {
    ZT_NEEDS_OPERATION();
    m_operation->SetCamera(position, target, up);
}

void ZTOpenGLOffscreen::SetCameraRoll(float roll) {
    ZT_NEEDS_OPERATION();
    m_operation->SetCameraRoll(roll);
}

void ZTOpenGLOffscreen::SetLightingEnabled(uint32_t enabled) {
    ZT_NEEDS_OPERATION();
    m_operation->SetLightingEnabled(enabled);
}

void ZTOpenGLOffscreen::SetLight(int32_t light, float x, float y, float z, float w) {
    ZT_NEEDS_OPERATION();
    m_operation->SetLight(light, x, y, z, w);
}

void ZTOpenGLOffscreen::ResetScene() {
    ZT_NEEDS_OPERATION();
    m_operation->ResetScene();
}

// The fallbacks of 20 here and 160 in GetMaxFieldOfView give callers a usable range while there is
// no operation.
float ZTOpenGLOffscreen::GetMinFieldOfView() {
    ZT_NEEDS_OPERATION(20.0f);
    return m_operation->GetMinFieldOfView();
}

float ZTOpenGLOffscreen::GetMaxFieldOfView() {
    ZT_NEEDS_OPERATION(160.0f);
    return m_operation->GetMaxFieldOfView();
}

// Checks only for an operation, so a handle of -1 is passed on too. The same holds for
// PrepareModel, SetModelScale and the two facial methods.
void ZTOpenGLOffscreen::SetModelTextureOff(int32_t handle, uint32_t off) {
    ZT_NEEDS_OPERATION();
    m_operation->SetModelTextureOff(handle, off);
}

void ZTOpenGLOffscreen::PrepareModel(int32_t handle) {
    ZT_NEEDS_OPERATION();
    m_operation->PrepareModel(handle);
}

void ZTOpenGLOffscreen::SetModelScale(int32_t handle, float scale) {
    ZT_NEEDS_OPERATION();
    m_operation->SetModelScale(handle, scale);
}

// Returns the handle it was given in every case, so the result does not tell whether the model was
// selected.
int32_t ZTOpenGLOffscreen::SelectModel(int32_t handle) {
    ZT_NEEDS_MODEL(handle);
    m_operation->SelectModel(handle);
    return handle;
}

void ZTOpenGLOffscreen::SetCharacterPart(int32_t handle, int32_t part, int32_t value) {
    ZT_NEEDS_MODEL();
    // Comes after the guard, so a call that is dropped never touches the context. The scope ends
    // when the method returns, after the operation has finished.
    SContextScope scope(*this);
    m_operation->SetCharacterPart(handle, part, value);
}

void ZTOpenGLOffscreen::SetObjectPart(int32_t handle, int32_t part, int32_t value) {
    ZT_NEEDS_MODEL();
    SContextScope scope(*this);
    m_operation->SetObjectPart(handle, part, value);
}

void ZTOpenGLOffscreen::SetRoomPart(int32_t handle, int32_t part, int32_t value) {
    ZT_NEEDS_MODEL();
    SContextScope scope(*this);
    m_operation->SetRoomPart(handle, part, value);
}

void ZTOpenGLOffscreen::SetObjectMovablePart(int32_t handle, int32_t position, int32_t value) {
    ZT_NEEDS_MODEL();
    SContextScope scope(*this);
    m_operation->SetObjectMovablePart(handle, position, value);
}

void ZTOpenGLOffscreen::SetRoomMovablePart(int32_t handle, int32_t position, int32_t value) {
    ZT_NEEDS_MODEL();
    SContextScope scope(*this);
    m_operation->SetRoomMovablePart(handle, position, value);
}

// The pointer is handed on unchecked, null included, as in SetMannequinShape.
void ZTOpenGLOffscreen::SetCharacterAccessories(int32_t handle, int32_t part, const std::vector<int32_t>* values) {
    ZT_NEEDS_MODEL();
    SContextScope scope(*this);
    m_operation->SetCharacterAccessories(handle, part, values);
}

void ZTOpenGLOffscreen::SetMannequinShape(int32_t handle, const std::vector<double>* values) {
    ZT_NEEDS_MODEL();
    SContextScope scope(*this);
    m_operation->SetMannequinShape(handle, values);
}

void ZTOpenGLOffscreen::SetMannequinBone(int32_t handle, int32_t position, double value) {
    ZT_NEEDS_MODEL();
    SContextScope scope(*this);
    m_operation->SetMannequinBone(handle, position, value);
}

int32_t ZTOpenGLOffscreen::SetFacialExpression(int32_t handle, int32_t category, int32_t eyes, int32_t mouth) {
    ZT_NEEDS_OPERATION(0);
    SContextScope scope(*this);
    return m_operation->SetFacialExpression(handle, category, eyes, mouth);
}

// Runs without making the context current, unlike SetFacialExpression. Without an operation it
// returns 0 and leaves facePart and category as they were.
int32_t ZTOpenGLOffscreen::ResolveFacialCategory(int32_t handle, int32_t& facePart, int32_t& category,
                                                 int32_t currentFacePart) {
    ZT_NEEDS_OPERATION(0);
    return m_operation->ResolveFacialCategory(handle, facePart, category, currentFacePart);
}

void ZTOpenGLOffscreen::GetModelNodeNames(int32_t handle, ZTString& first, ZTString& second, int32_t flag) {
    ZT_NEEDS_MODEL();
    m_operation->GetModelNodeNames(handle, first, second, flag);
}

void ZTOpenGLOffscreen::GetModelNodeVector(int32_t handle, const ZTString& node, float* vector,
                                           S3DNodeTransform& record, int32_t second) {
    ZT_NEEDS_MODEL();
    m_operation->GetModelNodeVector(handle, node, vector, record, second);
}

void ZTOpenGLOffscreen::GetLinkedNodeName(int32_t handle, const ZTString& node, ZTString& linked) {
    ZT_NEEDS_MODEL();
    m_operation->GetLinkedNodeName(handle, node, linked);
}

void ZTOpenGLOffscreen::SetModelOutlineWidth(int32_t handle, float width) {
    ZT_NEEDS_MODEL();
    m_operation->SetModelOutlineWidth(handle, width);
}

void ZTOpenGLOffscreen::SetModelOutlineColor(int32_t handle, const float* rgba) {
    ZT_NEEDS_MODEL();
    m_operation->SetModelOutlineColor(handle, rgba);
}

void ZTOpenGLOffscreen::GetPartNames(int32_t handle, int32_t category, std::vector<ZTString>& names) {
    ZT_NEEDS_MODEL();
    m_operation->GetPartNames(handle, category, names);
}

void ZTOpenGLOffscreen::GetPartNamesSecond(int32_t handle, int32_t category, std::vector<ZTString>& names) {
    ZT_NEEDS_MODEL();
    m_operation->GetPartNamesSecond(handle, category, names);
}

// When the guard stops the call, nodes and skirt are not cleared, so a reused container still
// holds its earlier entries.
void ZTOpenGLOffscreen::GetModelNodePose(int32_t handle, ZT3DNodeTransformMap& nodes,
                                         std::vector<SSkirtClothNode>& skirt, int32_t flag) {
    ZT_NEEDS_MODEL();
    m_operation->GetModelNodePose(handle, nodes, skirt, flag);
}

void ZTOpenGLOffscreen::GetModelNnbNodePose(int32_t handle, ZT3DNodeTransformMap& nodes, int32_t flag) {
    ZT_NEEDS_MODEL();
    m_operation->GetModelNnbNodePose(handle, nodes, flag);
}

void ZTOpenGLOffscreen::SetModelNnbNodePose(int32_t handle, ZT3DNodeTransformMap& nodes, int32_t mode,
                                            int32_t option) {
    ZT_NEEDS_MODEL();
    m_operation->SetModelNnbNodePose(handle, nodes, mode, option);
}

// Returns the incoming handle whatever the operation did; news of a change can come only through
// changed. That is not written when the guard stops the call, so set it before calling.
int32_t ZTOpenGLOffscreen::SetModelNodePose(int32_t handle, ZT3DNodeTransformMap& nodes,
                                            std::vector<SSkirtClothNode>& skirt, int32_t mode, int32_t option,
                                            int32_t argument, int32_t& changed, int32_t extra) {
    ZT_NEEDS_MODEL(handle);
    m_operation->SetModelNodePose(handle, nodes, skirt, mode, option, argument, changed, extra);
    return handle;
}

void ZTOpenGLOffscreen::GetModelName(int32_t handle, ZTString& name) {
    ZT_NEEDS_MODEL();
    m_operation->GetModelName(handle, name);
}

void ZTOpenGLOffscreen::SetModelHcamera(int32_t handle, uint32_t value) {
    ZT_NEEDS_MODEL();
    m_operation->SetModelHcamera(handle, value);
}

void ZTOpenGLOffscreen::SetModelHcameraValue(int32_t handle, float value) {
    ZT_NEEDS_MODEL();
    m_operation->SetModelHcameraValue(handle, value);
}

void ZTOpenGLOffscreen::SetModelHcameraCollisionAdjust(int32_t handle, uint32_t value) {
    ZT_NEEDS_MODEL();
    m_operation->SetModelHcameraCollisionAdjust(handle, value);
}

void ZTOpenGLOffscreen::EndModelDraw(int32_t handle) {
    ZT_NEEDS_MODEL();
    m_operation->EndModelDraw(handle);
}

void ZTOpenGLOffscreen::SetActiveModels(const std::vector<int32_t>& handles) {
    ZT_NEEDS_OPERATION();
    m_operation->SetActiveModels(handles);
}

// The active models are set and the draw prepared before the multisample bracket opens; only Draw
// runs inside it. The begin and the end must get the same multisample value.
void ZTOpenGLOffscreen::DrawModels(const std::vector<int32_t>& handles, const int32_t* settings, int32_t drawMode,
                                   int32_t multisample) {
    ZT_NEEDS_OPERATION();
    m_operation->SetActiveModels(handles);
    m_operation->PrepareDraw(ZTString());
    // Without a context the bracket is left out, but Draw is still called.
    if (m_context) ZTGLOffscreenBeginEx(m_context, multisample);
    m_operation->Draw(settings, drawMode);
    if (m_context) ZTGLOffscreenEndEx(m_context, multisample);
}

// Without an operation the result is -1, the handle that ZT_NEEDS_MODEL stops, so it can be given
// to methods with that guard and they do nothing. The title is worked out from the path first, and
// only the load itself runs with the context current.
int32_t ZTOpenGLOffscreen::LoadModelFile(const ZTString& path) {
    ZT_NEEDS_OPERATION(-1);
    ZTString title;
    GetFileTitle(title, path);
    SContextScope scope(*this);
    return m_operation->LoadModel(path, title);
}

#undef ZT_NEEDS_MODEL
#undef ZT_NEEDS_OPERATION

} // namespace Zantor
