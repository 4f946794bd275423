/*
 * Keeps one GL context alive on a hidden child window and lets view contexts share its objects.
 * RegisterFactories hooks into the window events: a new window creates the context or moves it
 * there, and the loss of the host window or the accepted quit releases it. CreateGraphicContext
 * serves the child windows and shares with this context while it is valid. All of it works on one
 * global instance, so Create has to run before the first window event; without it the hooks do
 * nothing. ZTOpenGLSharedContextScope borrows the context for a block of GL work.
 */
#include "framework/gl/ZTOpenGLSharedResource.h"

#include "framework/app/ZTWindowHooks.h"
#include "framework/foundation/ZTException.h"
#include "framework/gl/ZT3DCOpenGLBufferRegistry.h"
#include "framework/platform/BoardWindowsWin.h"

namespace Zantor {

namespace {

ZTOpenGLSharedResource* g_instance = nullptr;
// Copies of the registered formats, since the hooks run long after the caller's own structures may
// be gone; RegisterDefaultFactories passes the address of a local.
SGLPixelFormat g_sharedFormat;
SGLPixelFormat g_viewFormat;

constexpr uint32_t kWindowCreated = 1;
constexpr uint32_t kGraphicContextOfChild = 2;
constexpr uint32_t kQuitAccepted = 3;
constexpr uint32_t kWindowDestroyed = 4;

// A hidden 1 x 1 child of the window; 0 when none could be made.
int32_t MakeHiddenChild(Legacy::SPlatformWindow* window) {
    int32_t id = 0;
    try {
        id = Legacy::CreateBoardWindow(window, nullptr, nullptr);
    } catch (const ZTException&) {
        // A window that cannot take a child is no error for the caller: id 0 makes
        // CreateContextOnWindow leave things as they are.
        return 0;
    }
    if (id) Legacy::ShowBoard(window, id, false);
    return id;
}

} // namespace

ZTOpenGLSharedResource::~ZTOpenGLSharedResource() = default;

void ZTOpenGLSharedResource::Create() {
    if (!g_instance) g_instance = new ZTOpenGLSharedResource;
}

// The context record is freed through the member's destructor. Destroying the hidden child and
// emptying the buffer registry belong to ReleaseContext, which needs the instance and so has to
// run earlier.
void ZTOpenGLSharedResource::DestroyGlobal() {
    delete g_instance;
    g_instance = nullptr;
}

ZTOpenGLGraphicContext& ZTOpenGLSharedResource::GetSharedGraphicContext() {
    if (!g_instance) throw ZTException(1, __FILE__, __LINE__, "");
    return g_instance->m_context;
}

bool ZTOpenGLSharedResource::HasValidContext() { return g_instance && g_instance->m_context.IsValid(); }

int32_t ZTOpenGLSharedResource::RegisterFactories(const SGLPixelFormat* firstFormat,
                                                  const SGLPixelFormat* secondFormat) {
    // A null format keeps the one registered before.
    if (firstFormat) g_sharedFormat = *firstFormat;
    if (secondFormat) g_viewFormat = *secondFormat;
    RegisterWindowHook(kWindowCreated, [](uint32_t, Legacy::SPlatformWindow* record) { OnWindowCreated(record); });
    RegisterWindowHook(kQuitAccepted, [](uint32_t, Legacy::SPlatformWindow*) { OnApplicationQuit(); });
    RegisterWindowHook(kWindowDestroyed, [](uint32_t, Legacy::SPlatformWindow* record) { OnWindowDestroyed(record); });
    RegisterGraphicContextFactory(kGraphicContextOfChild, [](Legacy::SPlatformWindow* record, uint32_t childId) {
        return CreateGraphicContext(record, static_cast<int32_t>(childId));
    });
    return 1;
}

int32_t ZTOpenGLSharedResource::RegisterDefaultFactories() {
    const SGLPixelFormat format = GetDefaultGLPixelFormat();
    return RegisterFactories(&format, &format);
}

int32_t ZTOpenGLSharedResource::OnWindowCreated(Legacy::SPlatformWindow* window) {
    CreateContextOnWindow(window, &g_sharedFormat);
    return 1;
}

int32_t ZTOpenGLSharedResource::OnWindowDestroyed(Legacy::SPlatformWindow* window) {
    // The context draws into the host's child: it cannot outlive the window, and the record is freed
    // after this. The next framework window makes a new one.
    if (g_instance && window && window == g_instance->m_window) ReleaseContext();
    return 1;
}

int32_t ZTOpenGLSharedResource::OnApplicationQuit() {
    ReleaseContext();
    return 1;
}

std::shared_ptr<ZTGraphicContext> ZTOpenGLSharedResource::CreateGraphicContext(Legacy::SPlatformWindow* frameworkWindow,
                                                                               int32_t childId) {
    auto context = std::make_shared<ZTOpenGLGraphicContext>();
    // Sharing is settled when the view context is made. One made while there is no shared context
    // stands alone and does not join later.
    if (HasValidContext())
        context->InitializeShared(frameworkWindow, childId, &g_viewFormat, &g_instance->m_context);
    else
        context->Initialize(frameworkWindow, childId, &g_viewFormat);
    return context;
}

void ZTOpenGLSharedResource::CreateContextOnWindow(Legacy::SPlatformWindow* window, const SGLPixelFormat* format) {
    if (!g_instance) return;
    ZTOpenGLSharedResource& r = *g_instance;
    // The new child is made before the old one is touched, so a failure further down leaves the
    // earlier host working.
    const int32_t id = MakeHiddenChild(window);
    if (!id) return;
    // A valid shared context only moves: remaking it would lose every object made in it and leave the
    // earlier views sharing with a dead group.
    if (r.m_context.IsValid()) {
        if (!ZTGLContextMoveToWindow(r.m_context.GetRecord(), Legacy::GetChildWindowHandle(window, id))) {
            // Only the new child is removed; m_window and m_childId still name the old host.
            Legacy::DestroyBoard(window, id);
            return;
        }
        // The old child goes only after the move, because until then the context still draws into
        // it.
        if (r.m_window) Legacy::DestroyBoard(r.m_window, r.m_childId);
    } else if (!r.m_context.Initialize(window, id, format)) {
        Legacy::DestroyBoard(window, id);
        return;
    }
    r.m_window = window;
    r.m_childId = id;
}

void ZTOpenGLSharedResource::ReleaseContext() {
    if (!g_instance) return;
    // Comes before the context is released, while the buffers' GL objects can still exist, and
    // runs even when the context is not valid.
    ZT3DCOpenGLBufferRegistry::Get().ReleaseAll();
    ZTOpenGLSharedResource& r = *g_instance;
    if (!r.m_context.IsValid()) return;
    // The context goes before the child window whose device context it uses.
    r.m_context.Release();
    if (r.m_window) Legacy::DestroyBoard(r.m_window, r.m_childId);
    // From here OnWindowDestroyed no longer matches a window, and the next CreateContextOnWindow
    // has no old child to destroy.
    r.m_window = nullptr;
    r.m_childId = 0;
}

Legacy::SPlatformWindow* ZTOpenGLSharedResource::GetHostWindow() { return g_instance ? g_instance->m_window : nullptr; }

int32_t ZTOpenGLSharedResource::GetChildId() { return g_instance ? g_instance->m_childId : 0; }

ZTOpenGLSharedContextScope::ZTOpenGLSharedContextScope() : m_saved(std::make_unique<SSaved>()) {
    if (!ZTOpenGLSharedResource::HasValidContext()) return;
    // Has to be read before MakeCurrent replaces it. Both handles stay null when the thread had no
    // context.
    m_saved->deviceContext = wglGetCurrentDC();
    m_saved->glContext = wglGetCurrentContext();
    ZTOpenGLSharedResource::GetSharedGraphicContext().MakeCurrent();
}

ZTOpenGLSharedContextScope::~ZTOpenGLSharedContextScope() {
    if (!ZTOpenGLSharedResource::HasValidContext()) return;
    ZTGLReleaseCurrentContext();
    // With nothing saved the thread ends up without a current context, as it was before the scope.
    if (m_saved->deviceContext && m_saved->glContext) wglMakeCurrent(m_saved->deviceContext, m_saved->glContext);
}

} // namespace Zantor
