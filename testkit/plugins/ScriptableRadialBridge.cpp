// The radial input device's bridge library for tests ("pelorinwinrt.dll"): it keeps its controllers,
// menu items and icon files as plain objects, records every export called, and lets a test complete
// icon loads and fire the device's events. Everything runs on the calling (UI) thread.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

// C linkage keeps the exported names unmangled, so they can be looked up by plain name, and
// default visibility keeps them exported even when the library is built with hidden symbols.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using ContactCallback = void (*)(void*, void*);
using PlainCallback = void (*)(void*);
using RotationCallback = void (*)(void*, void*, double);
using ItemCallback = void (*)(void*);
using FileCallback = void (*)(void*, int32_t);

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};
struct Point {
    double x = 0, y = 0;
};
// Handed out as an opaque pointer: the contact getters return the addresses of these two members,
// and the rect and point getters then read single doubles through them.
struct Contact {
    Rect bounds;
    Point position;
};

// Event slots of a controller, in the order of the add exports.
enum Event { kClicked, kAcquired, kControlLost, kRotation, kContinue, kEnded, kStarted, kEventCount };

// State behind a controller handle. The window is an opaque key that is compared and never
// dereferenced. There is one callback slot per event, so a second add for the same event replaces
// the first. The item pointers are borrowed: releasing the controller leaves its menu items alive.
struct Controller {
    void* window = nullptr;
    void* userData = nullptr;
    void* callbacks[kEventCount] = {};
    std::vector<void*> items;
    void* selected = nullptr;
    double rotation = 0;
    // Stays -1 until dial_controller_set_feedback is called, which lets a test tell "never set"
    // from a flag of 0.
    int32_t feedback = -1;
};

struct Item {
    std::u16string title;
    // Kept as a bare pointer; releasing the item does not release the icon file.
    void* icon = nullptr;
    void* userData = nullptr;
    ItemCallback invoked = nullptr;
};

struct File {
    std::u16string path;
    void* userData = nullptr;
    FileCallback callback = nullptr;
    bool delivered = false;
};

// The one shared state behind all the exports. The three vectors own their objects: a create
// export allocates and adds, and the matching release removes and deletes. A handle counts as live
// exactly while it stands in its vector.
struct Bridge {
    std::string record;
    int32_t initializeResult = 1;
    int32_t terminateResult = 1;
    int32_t controllerStatus = 0;
    std::vector<Controller*> controllers;
    std::vector<Item*> items;
    std::vector<File*> files;
    // Loads not completed yet, oldest first. Each entry also stands in files, so releasing a file
    // has to take it out of both.
    std::deque<File*> pending;
};

// Built on first use, so no export depends on the order in which static objects are initialised.
Bridge& B() {
    static Bridge b;
    return b;
}

void Note(const std::string& line) {
    B().record += line;
    B().record += '\n';
}

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out += *text < 0x80 ? char(*text) : '?';
    return out;
}

// Looks the address up without dereferencing it, so a handle that was already released, or null,
// can be tested here before use.
bool Live(Controller* c) {
    auto& v = B().controllers;
    return std::find(v.begin(), v.end(), c) != v.end();
}
bool Live(Item* i) {
    auto& v = B().items;
    return std::find(v.begin(), v.end(), i) != v.end();
}

// Shared body of the add and remove exports. The call is recorded before the handle is checked, so
// a call on a released controller still shows in the record though it changes nothing. A remove
// clears the slot just when it names the callback now registered: after adding A and then B,
// removing A leaves B in place.
void Register(void* controller, int event, void* callback, bool add, const char* name) {
    Note(name);
    auto* c = static_cast<Controller*>(controller);
    if (!Live(c)) return;
    if (add) c->callbacks[event] = callback;
    else if (c->callbacks[event] == callback) c->callbacks[event] = nullptr;
}

} // namespace

QV_EXPORT int32_t winrt_initialize(int32_t flags) {
    Note("winrt_initialize " + std::to_string(flags));
    return B().initializeResult;
}
QV_EXPORT int32_t winrt_terminate() {
    Note("winrt_terminate");
    return B().terminateResult;
}
QV_EXPORT int32_t dial_initialize() {
    Note("dial_initialize");
    return 0;
}
QV_EXPORT int32_t dial_uninitialize() {
    Note("dial_uninitialize");
    return 0;
}

QV_EXPORT int32_t dial_controller_create(void* window, void* userData, void** out) {
    Note("dial_controller_create");
    if (!out) return 1;
    *out = nullptr;
    // A status set by the test makes creation fail here, after the out pointer has been nulled and
    // before anything is allocated, so a failed call leaves no controller to release.
    if (B().controllerStatus != 0) return B().controllerStatus;
    auto* c = new Controller;
    c->window = window;
    c->userData = userData;
    B().controllers.push_back(c);
    *out = c;
    return 0;
}
QV_EXPORT void dial_controller_release(void* controller) {
    Note("dial_controller_release");
    auto* c = static_cast<Controller*>(controller);
    if (!Live(c)) return;
    std::erase(B().controllers, c);
    delete c;
}

// Defines an add and remove pair for one event; the suffix becomes part of both the export name
// and the recorded line, so "clicked" gives dial_controller_add_clicked and
// dial_controller_remove_clicked. The callback is stored as a plain void*, which loses its
// signature.
#define QV_REGISTRATION(suffix, event, type)                                                               \
    QV_EXPORT void dial_controller_add_##suffix(void* c, type cb) {                                         \
        Register(c, event, reinterpret_cast<void*>(cb), true, "dial_controller_add_" #suffix);               \
    }                                                                                                      \
    QV_EXPORT void dial_controller_remove_##suffix(void* c, type cb) {                                      \
        Register(c, event, reinterpret_cast<void*>(cb), false, "dial_controller_remove_" #suffix);           \
    }
// The callback type given here must agree with the cast qvbridge_fire makes for the same event,
// since the slot itself no longer knows the type.
QV_REGISTRATION(clicked, kClicked, ContactCallback)
QV_REGISTRATION(acquired, kAcquired, ContactCallback)
QV_REGISTRATION(control_lost, kControlLost, PlainCallback)
QV_REGISTRATION(rotation_changed, kRotation, RotationCallback)
QV_REGISTRATION(contact_continue, kContinue, ContactCallback)
QV_REGISTRATION(contact_ended, kEnded, PlainCallback)
QV_REGISTRATION(contact_started, kStarted, ContactCallback)
#undef QV_REGISTRATION

QV_EXPORT int32_t dial_controller_get_userdata(void* controller, void** out) {
    // The userdata and selected-item getters leave no line in the record, so a test comparing
    // records will not see them.
    auto* c = static_cast<Controller*>(controller);
    if (!Live(c) || !out) return 1;
    *out = c->userData;
    return 0;
}
QV_EXPORT int32_t dial_controller_set_rotation(void* controller, double rotation) {
    // std::to_string writes the double with six decimals, so a rotation of 15 is recorded as
    // "dial_controller_set_rotation 15.000000".
    Note("dial_controller_set_rotation " + std::to_string(rotation));
    auto* c = static_cast<Controller*>(controller);
    if (!Live(c)) return 1;
    c->rotation = rotation;
    return 0;
}
QV_EXPORT int32_t dial_controller_set_feedback(void* controller, int32_t flag) {
    Note("dial_controller_set_feedback " + std::to_string(flag));
    auto* c = static_cast<Controller*>(controller);
    if (!Live(c)) return 1;
    c->feedback = flag;
    return 0;
}
QV_EXPORT int32_t dial_controller_menu_get_selected_menu_item(void* controller, void** out) {
    auto* c = static_cast<Controller*>(controller);
    if (!Live(c) || !out) return 1;
    *out = c->selected;
    return 0;
}
QV_EXPORT void dial_controller_menu_set_selected_menu_item(void* controller, void* item) {
    Note("dial_controller_menu_set_selected_menu_item");
    auto* c = static_cast<Controller*>(controller);
    if (Live(c)) c->selected = item;
}
QV_EXPORT void dial_controller_menu_set_items(void* controller, void** items, int32_t count) {
    // Records whether an array was passed as well as the count, so a null array and an empty one
    // can be told apart.
    Note(std::string("dial_controller_menu_set_items ") + (items ? "array " : "null ") + std::to_string(count));
    auto* c = static_cast<Controller*>(controller);
    if (!Live(c)) return;
    // A null array or a count of zero or less gives an empty range, which clears the menu.
    c->items.assign(items, items + (items && count > 0 ? count : 0));
    // The selection survives if its item is in the new list, otherwise it moves to the first item.
    // With B selected, setting {B, C} keeps B, while setting {C, D} selects C; an empty list
    // leaves null.
    if (std::find(c->items.begin(), c->items.end(), c->selected) == c->items.end())
        c->selected = c->items.empty() ? nullptr : c->items.front();
}
// Recorded only; no controller's menu changes.
QV_EXPORT void dial_controller_configuration_set_default_menu_items(void*, void** items, int32_t count) {
    Note(std::string("dial_controller_configuration_set_default_menu_items ") + (items ? "array " : "null ") +
         std::to_string(count));
}
// No default items are stored, so a reset leaves the menu empty with nothing selected. The items
// themselves stay alive until they are released.
QV_EXPORT void dial_controller_configuration_reset_to_default_menu_items(void* controller) {
    Note("dial_controller_configuration_reset_to_default_menu_items");
    auto* c = static_cast<Controller*>(controller);
    if (!Live(c)) return;
    c->items.clear();
    c->selected = nullptr;
}

QV_EXPORT int32_t dial_menu_item_create_with_icon(const char16_t* title, void* icon, void* userData, void** out) {
    Note("dial_menu_item_create_with_icon " + Narrow(title));
    // An item needs an icon. On this failure the out pointer is left untouched, unlike in
    // dial_controller_create.
    if (!out || !icon) return 1;
    auto* i = new Item;
    i->title = title ? title : u"";
    i->icon = icon;
    i->userData = userData;
    B().items.push_back(i);
    *out = i;
    return 0;
}
QV_EXPORT void dial_menu_item_add_invoked(void* item, ItemCallback cb) {
    Note("dial_menu_item_add_invoked");
    if (Live(static_cast<Item*>(item))) static_cast<Item*>(item)->invoked = cb;
}
QV_EXPORT void dial_menu_item_remove_invoked(void* item, ItemCallback cb) {
    Note("dial_menu_item_remove_invoked");
    auto* i = static_cast<Item*>(item);
    if (Live(i) && i->invoked == cb) i->invoked = nullptr;
}
QV_EXPORT int32_t dial_menu_item_get_userdata(void* item, void** out) {
    auto* i = static_cast<Item*>(item);
    if (!Live(i) || !out) return 1;
    *out = i->userData;
    return 0;
}
// Controllers are not searched for the item, so its pointer may remain in a menu or as the
// selection. The test's side checks Live before reading an item for that reason.
QV_EXPORT void dial_menu_item_release(void* item) {
    Note("dial_menu_item_release");
    auto* i = static_cast<Item*>(item);
    if (!Live(i)) return;
    std::erase(B().items, i);
    delete i;
}

// Starts a load without returning a handle: the caller first gets the file through its callback,
// when the test calls qvbridge_complete_file. Until then it counts both as a live file and as a
// pending one.
QV_EXPORT int32_t dial_file_create(const char16_t* path, void* userData, FileCallback callback) {
    Note("dial_file_create " + Narrow(path));
    auto* f = new File;
    f->path = path ? path : u"";
    f->userData = userData;
    f->callback = callback;
    B().files.push_back(f);
    B().pending.push_back(f);
    return 0;
}
QV_EXPORT int32_t dial_file_get_userdata(void* file, void** out) {
    auto& v = B().files;
    if (std::find(v.begin(), v.end(), file) == v.end() || !out) return 1;
    *out = static_cast<File*>(file)->userData;
    return 0;
}
QV_EXPORT void dial_file_release(void* file) {
    Note("dial_file_release " + Narrow(static_cast<File*>(file)->path.c_str()));
    auto* f = static_cast<File*>(file);
    std::erase(B().files, f);
    // Also withdraws a load that has not completed, so qvbridge_complete_file cannot reach a
    // deleted file.
    std::erase(B().pending, f);
    delete f;
}

// Gives a pointer into the contact, not a copy. For a contact made by qvbridge_fire it is valid
// only while the callback runs, and it must not be freed.
QV_EXPORT int32_t dial_contact_get_bounds(void* contact, void** out) {
    if (!contact || !out) return 1;
    *out = &static_cast<Contact*>(contact)->bounds;
    return 0;
}
QV_EXPORT int32_t dial_contact_get_position(void* contact, void** out) {
    if (!contact || !out) return 1;
    *out = &static_cast<Contact*>(contact)->position;
    return 0;
}
// The object is cast without a check: the rect getters need the pointer from
// dial_contact_get_bounds, the point getters the one from dial_contact_get_position.
#define QV_GETTER(name, type, field)                                \
    QV_EXPORT int32_t name(void* object, double* out) {             \
        if (!object || !out) return 1;                              \
        *out = static_cast<type*>(object)->field;                   \
        return 0;                                                   \
    }
QV_GETTER(dial_rect_get_x, Rect, x)
QV_GETTER(dial_rect_get_y, Rect, y)
QV_GETTER(dial_rect_get_width, Rect, width)
QV_GETTER(dial_rect_get_height, Rect, height)
QV_GETTER(dial_point_get_x, Point, x)
QV_GETTER(dial_point_get_y, Point, y)
#undef QV_GETTER

// ---- The test's side ----

// The exports called since the last reset, one a line ("name" or "name argument"); the length in bytes.
QV_EXPORT int32_t qvbridge_record(char* buffer, int32_t size) {
    // The return value is the full length even when the copy is cut short. With the record
    // "dial_initialize\n" and a size of 8, the buffer gets "dial_in" and a terminating zero, and
    // 16 is returned. A null buffer just asks for the length; a complete copy needs one byte more
    // than that.
    const std::string& r = B().record;
    if (buffer && size > 0) {
        size_t n = std::min<size_t>(r.size(), size_t(size - 1));
        std::memcpy(buffer, r.data(), n);
        buffer[n] = 0;
    }
    return static_cast<int32_t>(r.size());
}
// Empties the text alone; live objects, pending loads and the scripted results stay as they are.
QV_EXPORT void qvbridge_clear_record() { B().record.clear(); }
// Takes effect for later calls. A non-zero controllerStatus makes dial_controller_create fail with
// that value until it is set back to 0.
QV_EXPORT void qvbridge_set_results(int32_t initialize, int32_t terminate, int32_t controllerStatus) {
    B().initializeResult = initialize;
    B().terminateResult = terminate;
    B().controllerStatus = controllerStatus;
}
// Counts live controllers (0), menu items (1) or files (2); any other kind gives the pending
// loads. Files include the pending ones.
QV_EXPORT int32_t qvbridge_live(int32_t kind) {
    switch (kind) {
    case 0: return static_cast<int32_t>(B().controllers.size());
    case 1: return static_cast<int32_t>(B().items.size());
    case 2: return static_cast<int32_t>(B().files.size());
    default: return static_cast<int32_t>(B().pending.size());
    }
}
// Completes the oldest pending icon load (status 0 delivers the file); 0 when none was pending.
QV_EXPORT int32_t qvbridge_complete_file(int32_t status) {
    if (B().pending.empty()) return 0;
    File* f = B().pending.front();
    // Taken off the queue before the callback runs, so a load started inside the callback simply
    // joins the back and waits for a later call.
    B().pending.pop_front();
    f->delivered = true;
    FileCallback callback = f->callback;
    bool keep = status == 0;
    // With status 0 the callback may release the file at once, so nothing below touches it on that
    // path.
    callback(f, status);
    // A failed load is never handed over, so nobody releases it.
    if (!keep) {
        std::erase(B().files, f);
        delete f;
    }
    return 1;
}
// The controller made for a window, or null.
QV_EXPORT void* qvbridge_controller_of(void* window) {
    // If several live controllers share the window, the one created first is returned.
    for (Controller* c : B().controllers)
        if (c->window == window) return c;
    return nullptr;
}
// The controller's menu: its item titles joined by '|', and its selected item's title after a '>'.
QV_EXPORT int32_t qvbridge_menu_of(void* controller, char* buffer, int32_t size) {
    auto* c = static_cast<Controller*>(controller);
    if (!Live(c)) return -1;
    std::string text;
    for (void* item : c->items) {
        if (!text.empty()) text += '|';
        // A released item still listed shows as "?". A menu of Zoom and Brush with Brush selected
        // reads "Zoom|Brush>Brush", and an empty menu reads ">".
        text += Live(static_cast<Item*>(item)) ? Narrow(static_cast<Item*>(item)->title.c_str()) : "?";
    }
    text += '>';
    if (Live(static_cast<Item*>(c->selected))) text += Narrow(static_cast<Item*>(c->selected)->title.c_str());
    if (buffer && size > 0) {
        size_t n = std::min<size_t>(text.size(), size_t(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return static_cast<int32_t>(text.size());
}
QV_EXPORT double qvbridge_rotation_of(void* controller) {
    auto* c = static_cast<Controller*>(controller);
    return Live(c) ? c->rotation : -1;
}
QV_EXPORT int32_t qvbridge_feedback_of(void* controller) {
    auto* c = static_cast<Controller*>(controller);
    // An unknown controller gives -2, because -1 already means that no feedback was set.
    return Live(c) ? c->feedback : -2;
}
// Fires a controller event (0 clicked ... 6 contact started, as the add exports are ordered); withContact
// passes a contact of the given bounds and position. 0 when nothing was registered.
QV_EXPORT int32_t qvbridge_fire(void* controller, int32_t event, double rotation, int32_t withContact, double x,
                                double y, double width, double height, double px, double py) {
    auto* c = static_cast<Controller*>(controller);
    if (!Live(c) || event < 0 || event >= kEventCount || !c->callbacks[event]) return 0;
    // Lives on this stack frame, so the callback must not keep the contact pointer or anything
    // obtained from it.
    Contact contact{{x, y, width, height}, {px, py}};
    void* k = withContact ? &contact : nullptr;
    void* cb = c->callbacks[event];
    // Restores the signature the callback was registered with. The contact reaches all but the two
    // plain events, and the rotation value is passed for kRotation alone. The controller is not
    // used after the callback, which may therefore release it.
    switch (event) {
    case kControlLost:
    case kEnded: reinterpret_cast<PlainCallback>(cb)(c); break;
    case kRotation: reinterpret_cast<RotationCallback>(cb)(c, k, rotation); break;
    default: reinterpret_cast<ContactCallback>(cb)(c, k); break;
    }
    return 1;
}
// Invokes the menu item of that title on a controller's menu (selecting it, as the device does).
QV_EXPORT int32_t qvbridge_invoke(void* controller, const char16_t* title) {
    auto* c = static_cast<Controller*>(controller);
    if (!Live(c)) return 0;
    for (void* item : c->items) {
        auto* i = static_cast<Item*>(item);
        if (Live(i) && i->title == title) {
            // Selected before the callback runs, so a callback that asks for the selected item
            // gets this one.
            c->selected = i;
            if (i->invoked) i->invoked(i);
            // Leaves the loop right after the callback, which may have replaced the item list
            // being walked. The first live item with the title wins, and 1 is returned even if it
            // has no callback.
            return 1;
        }
    }
    return 0;
}
