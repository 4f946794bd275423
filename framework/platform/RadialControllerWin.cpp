/*
 * Loads the bridge library on demand and wraps its handles in C++ objects whose callbacks reach
 * std::function handlers. One shared state holds the module, the count of live wrappers and the
 * cached availability. The bridge has to be initialised first, then the dial, and only then can
 * controllers, menu items and icon files be created. Each wrapper is handed to the bridge as user
 * data, which is how a callback finds its object again. Termination is refused while wrappers
 * live, since their destructors still call exports.
 */
#include "framework/platform/RadialControllerWin.h"

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/MonitorsWin.h"
#include "framework/platform/ZTModule.h"
#include "win32compat/kernel/Modules.h"

namespace Zantor::Legacy {

namespace {

using ContactCallback = void (*)(void* controller, void* contact);
using PlainCallback = void (*)(void* controller);
using RotationCallback = void (*)(void* controller, void* contact, double rotation);
using ItemCallback = void (*)(void* item);
using FileCallback = void (*)(void* file, int32_t status);
using Registration = void (*)(void* handle, void* callback);

struct BridgeState {
    std::shared_ptr<ZTModule> module;
    int32_t liveObjects = 0;
    int32_t availability = -1;  // -1 not yet computed
    const char16_t* fileName = kRadialBridgeFileName;
};

// A function-local static, built at first use, so callers don't depend on the initialisation order
// of globals.
BridgeState& Bridge() {
    static BridgeState s;
    return s;
}

// A bridge export as the function type its call site fixes; null without module or export.
template <class F>
F Export(const char* name) {
    // Exports are looked up by name at each call and kept only in locals, so no function pointer
    // outlasts a reset of the module. A missing export shows up as null, which call sites test
    // before calling.
    const auto& module = Bridge().module;
    if (!module) return nullptr;
    return w32c::ProcAs<F>(module->FindExport(ZTString(name)));
}

// Used by both the availability test and the load, so a file name set for testing applies to the
// two alike.
ZTString BridgePath() {
    ZTString path;
    GetSpecialFolderPath(path, kSpecialFolderProgram);
    AppendPath(path, ZTString(std::u16string_view(Bridge().fileName)));
    return path;
}

bool ComputeAvailability() {
    if (GetPlatformKind() != 1) return false;
    SVersionNumber v;
    Legacy::GetOSVersion(v);
    // Compares major, minor and build in turn: 10.0.14392 fails, 10.0.14393 passes, and 10.1 or
    // 11.0 passes with any build number.
    bool supported = v.major > 10 || (v.major == 10 && v.minor > 0) || (v.major == 10 && v.minor == 0 && v.build > 14392);
    if (!supported) return false;
    std::u16string path(BridgePath().GetView());
    return w32c::LibraryFileExists(path.c_str());
}

// The registrations of a controller's callbacks, in the order they are added and removed.
const char* const kAddNames[] = {"dial_controller_add_clicked",           "dial_controller_add_acquired",
                                 "dial_controller_add_control_lost",      "dial_controller_add_rotation_changed",
                                 "dial_controller_add_contact_continue",  "dial_controller_add_contact_ended",
                                 "dial_controller_add_contact_started"};
// Index i must mean the same event here, in kAddNames and in CallbackOf; index 3, for example, is
// the rotation change in all three. The loops over them run to 7, so a new event means changing
// the three lists and both loops.
const char* const kRemoveNames[] = {"dial_controller_remove_clicked",          "dial_controller_remove_acquired",
                                    "dial_controller_remove_control_lost",     "dial_controller_remove_rotation_changed",
                                    "dial_controller_remove_contact_continue", "dial_controller_remove_contact_ended",
                                    "dial_controller_remove_contact_started"};

} // namespace

// The callbacks the bridge calls, with access to the wrappers' handlers.
struct DialCallbacks {
    // The user data is the raw wrapper pointer given to the bridge by CreateDialController. It
    // carries no ownership, so the result must not be kept beyond the callback.
    static ZTLegacyDialControllerWin* ControllerOf(void* handle) {
        auto get = Export<int32_t (*)(void*, void**)>("dial_controller_get_userdata");
        void* data = nullptr;
        if (!get || get(handle, &data) != 0) return nullptr;
        return static_cast<ZTLegacyDialControllerWin*>(data);
    }

    // The handler field is a template argument, so each event gets its own plain function with the
    // signature the bridge calls, without a separate body for each. An unset handler is skipped,
    // because calling an empty std::function throws.
    template <ZTLegacyDialControllerWin::ContactHandler ZTLegacyDialControllerWin::*Handler>
    static void OnContact(void* handle, void* contact) {
        ZTLegacyDialControllerWin* controller = ControllerOf(handle);
        if (!controller) return;
        SDialContact record = ReadDialContact(contact);
        if (controller->*Handler) (controller->*Handler)(controller, record);
    }

    template <ZTLegacyDialControllerWin::PlainHandler ZTLegacyDialControllerWin::*Handler>
    static void OnPlain(void* handle) {
        ZTLegacyDialControllerWin* controller = ControllerOf(handle);
        if (controller && controller->*Handler) (controller->*Handler)(controller);
    }

    static void OnRotation(void* handle, void* contact, double rotation) {
        ZTLegacyDialControllerWin* controller = ControllerOf(handle);
        if (!controller) return;
        SDialContact record = ReadDialContact(contact);
        if (controller->m_rotationChanged) controller->m_rotationChanged(controller, record, rotation);
    }

    static void OnInvoked(void* handle) {
        auto get = Export<int32_t (*)(void*, void**)>("dial_menu_item_get_userdata");
        void* data = nullptr;
        if (!get || get(handle, &data) != 0 || !data) return;
        auto* item = static_cast<ZTLegacyDialMenuItemWin*>(data);
        if (item->m_invoked) item->m_invoked(item);
    }

    static void OnFile(void* handle, int32_t status) {
        auto get = Export<int32_t (*)(void*, void**)>("dial_file_get_userdata");
        void* data = nullptr;
        if (!get || get(handle, &data) != 0 || !data) return;
        // The bridge held the object since its creation; from here a shared pointer owns it.
        std::shared_ptr<ZTLegacyDialFileWin> file(static_cast<ZTLegacyDialFileWin*>(data));
        // On a failure status the wrapper is destroyed on return, with its handle still null and
        // the completion handler not called.
        if (status != 0) return;
        file->m_handle = handle;
        // The handler receives the shared pointer; unless it keeps a copy, the file object and its
        // handle are released when this callback returns.
        if (file->m_completion) file->m_completion(file);
    }

    // Erases the differing signatures to void* so that one loop can register them all. Removal
    // passes the same function address that was added. The index must be 0 to 6; it is not
    // checked.
    static void* CallbackOf(int index) {
        using C = ZTLegacyDialControllerWin;
        void* const callbacks[] = {reinterpret_cast<void*>(&OnContact<&C::m_clicked>),
                                   reinterpret_cast<void*>(&OnContact<&C::m_acquired>),
                                   reinterpret_cast<void*>(&OnPlain<&C::m_controlLost>),
                                   reinterpret_cast<void*>(&OnRotation),
                                   reinterpret_cast<void*>(&OnContact<&C::m_contactContinue>),
                                   reinterpret_cast<void*>(&OnPlain<&C::m_contactEnded>),
                                   reinterpret_cast<void*>(&OnContact<&C::m_contactStarted>)};
        return callbacks[index];
    }
};

ZTLegacyWindowRuntimeCallerWin::ZTLegacyWindowRuntimeCallerWin() { ++Bridge().liveObjects; }
// This base destructor runs after the derived one, so a wrapper still counts as live while it
// releases its handle, and the bridge can't be terminated in between.
ZTLegacyWindowRuntimeCallerWin::~ZTLegacyWindowRuntimeCallerWin() { --Bridge().liveObjects; }

ZTLegacyDialFileWin::ZTLegacyDialFileWin(const ZTString& path, CompletionHandler handler)
    : m_completion(std::move(handler)), m_path(path) {}

ZTLegacyDialFileWin::~ZTLegacyDialFileWin() {
    // The handle is null when the file never arrived; then there is nothing to give back.
    if (!m_handle) return;
    if (auto release = Export<void (*)(void*)>("dial_file_release")) release(m_handle);
}

ZTLegacyDialMenuItemWin::~ZTLegacyDialMenuItemWin() {
    if (!m_handle) return;
    // The callback is unregistered before the handle is released, while the handle can still be
    // used for the call.
    if (auto remove = Export<void (*)(void*, ItemCallback)>("dial_menu_item_remove_invoked"))
        remove(m_handle, &DialCallbacks::OnInvoked);
    if (auto release = Export<void (*)(void*)>("dial_menu_item_release")) release(m_handle);
}

ZTLegacyDialControllerWin::~ZTLegacyDialControllerWin() {
    if (!m_handle) return;
    for (int i = 0; i < 7; ++i)
        if (auto remove = Export<Registration>(kRemoveNames[i])) remove(m_handle, DialCallbacks::CallbackOf(i));
    if (auto release = Export<void (*)(void*)>("dial_controller_release")) release(m_handle);
    // The items are let go only after the controller's own handle is released, so their handles
    // stay valid as long as the controller's menu may refer to them. Items shared with other
    // owners live on.
    m_items.clear();
}

bool ZTLegacyDialControllerWin::SetRotation(double resolution) {
    auto set = Export<int32_t (*)(void*, double)>("dial_controller_set_rotation");
    // The dial exports report success as 0; a missing export gives false.
    return set && set(m_handle, resolution) == 0;
}

bool ZTLegacyDialControllerWin::SetFeedback(int32_t flag) {
    auto set = Export<int32_t (*)(void*, int32_t)>("dial_controller_set_feedback");
    return set && set(m_handle, flag ? 1 : 0) == 0;
}

// Goes from the bridge's selected handle to the wrapper stored as its user data. The pointer is
// borrowed: the object belongs to the shared pointers in m_items or elsewhere, so it must not be
// deleted.
ZTLegacyDialMenuItemWin* ZTLegacyDialControllerWin::GetSelectedMenuItem() {
    auto selected = Export<int32_t (*)(void*, void**)>("dial_controller_menu_get_selected_menu_item");
    auto data = Export<int32_t (*)(void*, void**)>("dial_menu_item_get_userdata");
    void* item = nullptr;
    void* object = nullptr;
    if (!selected || !data || selected(m_handle, &item) != 0 || !item || data(item, &object) != 0) return nullptr;
    return static_cast<ZTLegacyDialMenuItemWin*>(object);
}

void ZTLegacyDialControllerWin::SetSelectedMenuItem(const ZTLegacyDialMenuItemWin* item) {
    if (!item) return;
    if (auto set = Export<void (*)(void*, void*)>("dial_controller_menu_set_selected_menu_item"))
        set(m_handle, item->GetHandle());
}

void ZTLegacyDialControllerWin::SetMenuItems(const std::vector<std::shared_ptr<ZTLegacyDialMenuItemWin>>& items) {
    std::vector<void*> handles;
    // A null entry is passed on as a null handle, so the positions and the count match the given
    // list.
    for (const auto& item : items) handles.push_back(item ? item->GetHandle() : nullptr);
    if (auto set = Export<void (*)(void*, void**, int32_t)>("dial_controller_menu_set_items"))
        set(m_handle, handles.empty() ? nullptr : handles.data(), static_cast<int32_t>(handles.size()));
    // Replaced only after the bridge has the new list, so the previous items outlive their use in
    // the menu. The wrapper has to hold them, since the bridge gets only raw handles.
    m_items = items;
    if (auto defaults = Export<void (*)(void*, void**, int32_t)>("dial_controller_configuration_set_default_menu_items"))
        defaults(m_handle, nullptr, 0);
}

void ZTLegacyDialControllerWin::ResetMenuItems() {
    if (auto reset = Export<void (*)(void*)>("dial_controller_configuration_reset_to_default_menu_items"))
        reset(m_handle);
    // Cleared after the reset, so that the items are not destroyed while still set in the menu.
    m_items.clear();
}

bool IsRadialControllerAvailable() {
    auto& s = Bridge();
    // The value is -1 until the first call, then 0 or 1. An exception is stored as 0 too, so a
    // failed test is not repeated on later calls.
    if (s.availability < 0) {
        try {
            s.availability = ComputeAvailability() ? 1 : 0;
        } catch (...) {
            s.availability = 0;
        }
    }
    return s.availability == 1;
}

void ResetRadialControllerAvailabilityForTesting(const char16_t* bridgeFileName) {
    Bridge().availability = -1;
    // Only the pointer is kept, so the name must stay alive as long as it is in use. A module
    // already loaded is not touched.
    Bridge().fileName = bridgeFileName ? bridgeFileName : kRadialBridgeFileName;
}

bool InitializeWindowsRuntimeBridge() {
    auto& s = Bridge();
    try {
        if (!IsRadialControllerAvailable()) return false;
        // A second call reuses the loaded module but calls winrt_initialize again.
        if (!s.module) s.module = std::make_shared<ZTModule>(BridgePath());
        auto initialize = Export<int32_t (*)(int32_t)>("winrt_initialize");
        // Only the low byte of the result counts, and here nonzero means success: 0x0001 succeeds,
        // 0x0100 fails. On failure the module is dropped, so later exports resolve to null.
        if (!initialize || (initialize(0) & 0xFF) == 0) {
            s.module.reset();
            return false;
        }
        return true;
    } catch (...) {
        s.module.reset();
        return false;
    }
}

bool TerminateWindowsRuntimeBridge() {
    auto& s = Bridge();
    if (!s.module || s.liveObjects != 0) return false;
    auto terminate = Export<int32_t (*)()>("winrt_terminate");
    // Nonzero is success here, unlike the dial exports. If the call fails the module stays loaded,
    // so termination can be tried again.
    if (!terminate || terminate() == 0) return false;
    s.module.reset();
    return true;
}

// Gives false until InitializeWindowsRuntimeBridge has loaded the module, because the export can't
// be found before that.
bool InitializeDial() {
    auto initialize = Export<int32_t (*)()>("dial_initialize");
    return initialize && initialize() == 0;
}

bool UninitializeDial() {
    auto uninitialize = Export<int32_t (*)()>("dial_uninitialize");
    return uninitialize && uninitialize() == 0;
}

bool IsWindowsRuntimeBridgeLoaded() noexcept { return Bridge().module != nullptr; }
int32_t GetLiveDialObjectCount() noexcept { return Bridge().liveObjects; }

std::shared_ptr<ZTLegacyDialControllerWin> CreateDialController(HWND window) {
    auto create = Export<int32_t (*)(HWND, void*, void**)>("dial_controller_create");
    if (!create || !window) return nullptr;
    auto controller = std::make_shared<ZTLegacyDialControllerWin>();
    // The bridge gets the object's address as user data and writes the handle straight into it.
    // The object can't be copied, so that address holds for its whole life.
    if (create(window, controller.get(), &controller->m_handle) != 0) {
        // Nulled so that the destructor, which runs on return, makes no calls with a handle from a
        // failed creation.
        controller->m_handle = nullptr;
        return nullptr;
    }
    // Registered before the caller can set a handler; events arriving until then find empty
    // handlers and do nothing.
    for (int i = 0; i < 7; ++i)
        if (auto add = Export<Registration>(kAddNames[i])) add(controller->m_handle, DialCallbacks::CallbackOf(i));
    return controller;
}

std::shared_ptr<ZTLegacyDialMenuItemWin> CreateDialMenuItem(const ZTString& title, const ZTLegacyDialFileWin* icon) {
    auto create = Export<int32_t (*)(const char16_t*, void*, void*, void**)>("dial_menu_item_create_with_icon");
    if (!create) return nullptr;
    auto item = std::make_shared<ZTLegacyDialMenuItemWin>();
    // Copied into a string because the export takes a zero-terminated pointer, without a length.
    std::u16string text(title.GetView());
    if (create(text.c_str(), icon ? icon->GetHandle() : nullptr, item.get(), &item->m_handle) != 0) {
        item->m_handle = nullptr;
        return nullptr;
    }
    if (auto add = Export<void (*)(void*, ItemCallback)>("dial_menu_item_add_invoked"))
        add(item->m_handle, &DialCallbacks::OnInvoked);
    return item;
}

bool CreateDialFile(const ZTString& path, ZTLegacyDialFileWin::CompletionHandler handler) {
    if (!Bridge().module) return false;
    auto create = Export<int32_t (*)(const char16_t*, void*, FileCallback)>("dial_file_create");
    // A raw pointer, because ownership passes through the bridge: OnFile takes it over when the
    // file arrives. If creation fails, it is deleted below.
    auto* file = new ZTLegacyDialFileWin(path, std::move(handler));
    std::u16string text(path.GetView());
    if (!create || create(text.c_str(), file, &DialCallbacks::OnFile) != 0) delete file;
    // Tells only that the bridge was loaded. When creation fails the result is still true, though
    // the handler is not called.
    return true;
}

SDialContact ReadDialContact(void* contact) {
    SDialContact record;
    if (!contact) return record;
    // Set for any non-null contact, even if the getters below fail; the values they would fill
    // then stay 0.
    record.present = 1;
    using Getter = int32_t (*)(void*, void**);
    using Real = int32_t (*)(void*, double*);
    void* rect = nullptr;
    if (auto bounds = Export<Getter>("dial_contact_get_bounds"); bounds && bounds(contact, &rect) == 0) {
        double x = 0, y = 0, width = 0, height = 0;
        if (auto f = Export<Real>("dial_rect_get_x")) f(rect, &x);
        if (auto f = Export<Real>("dial_rect_get_y")) f(rect, &y);
        if (auto f = Export<Real>("dial_rect_get_width")) f(rect, &width);
        if (auto f = Export<Real>("dial_rect_get_height")) f(rect, &height);
        record.bounds[0] = x;
        record.bounds[1] = y;
        // Turns position and size into edges: x 10, y 20, width 30, height 5 gives 10, 20, 40, 25.
        record.bounds[2] = x + width;
        record.bounds[3] = y + height;
    }
    void* point = nullptr;
    if (auto position = Export<Getter>("dial_contact_get_position"); position && position(contact, &point) == 0) {
        if (auto f = Export<Real>("dial_point_get_x")) f(point, &record.position[0]);
        if (auto f = Export<Real>("dial_point_get_y")) f(point, &record.position[1]);
    }
    return record;
}

// Copies the edges as stored (left, top, right, bottom); the caller's array must have room for
// four values.
void GetDialContactBounds(const SDialContact& contact, double bounds[4]) {
    for (int i = 0; i < 4; ++i) bounds[i] = contact.bounds[i];
}

} // namespace Zantor::Legacy
