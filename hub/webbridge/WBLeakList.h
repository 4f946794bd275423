#pragma once
// What the leak checker leaves out in the engine program (and in the probe that proves the list), and the
// one way the engine makes a web view. Read only in sanitizer builds.
#include <webkit2/webkit2.h>

#include "win32compat/kernel/SanitizerBuild.h"

#if QV_ADDRESS_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace WebBridge {

// The leak checker unwinds every allocation's stack in full: the libraries are built without frame
// pointers, and a fast unwinding stops at their first frame, which names no function.
constexpr const char* kEngineSanitizerOptions = "fast_unwind_on_malloc=0";

// What the libraries keep for the process's life is named by the functions that make it, so that a leak
// of the engine's own code, even in a handler the web engine, GLib or GTK ran, or of a result it took
// from JavaScriptCore (a page function's text), is still reported: JavaScriptCore's names and structures
// made as each global object starts, and what Pango, which GTK calls and which never calls the engine's
// code, keeps of fontconfig (its configuration and the matches its own thread makes) and of its cairo
// fonts. Mesa's rasteriser never calls the engine's code and is matched by library.
constexpr const char* kEngineLeakList =
    "leak:JSC::JSGlobalObject::init\n"
    "leak:FcInitLoadConfigAndFonts\nleak:FcFontSetMatch\nleak:libpangocairo-1.0.so\n"
    "leak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libEGL_mesa.so\nleak:libglapi.so\n";

// A new web view, given its context ("web-context") or the view whose web process it shares
// ("related-view"). What the web engine makes as it starts a view (its script engine's parts for it,
// kept until the process ends) is left out of the leak count; nothing of the caller's is made meanwhile.
inline WebKitWebView* NewWebView(const char* relation, gpointer to, WebKitUserContentManager* content) {
#if QV_ADDRESS_CHECKER
    __lsan::ScopedDisabler outOfTheCount;
#endif
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, relation, to, "user-content-manager", content, nullptr));
}

} // namespace WebBridge
