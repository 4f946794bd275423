// A program of the engine program's leak checker's list and count that starts the web engine as the
// engine does (a view in an offscreen window, a page whose function it calls) and, in the handler of the
// function's answer, loses the answer's text, a script context of its own with a value of it, and a font
// match it asked fontconfig for. The test beside it asks that the checker reports each loss, and nothing
// of what the web engine and the toolkit made as they started and ran.
#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <fstream>
#include <string>

#include "hub/webbridge/WBLeakList.h"

extern "C" const char* __lsan_default_suppressions() { return WebBridge::kEngineLeakList; }
extern "C" const char* __asan_default_options() { return WebBridge::kEngineSanitizerOptions; }

namespace {

// The only pointer to each lost thing dies with its frame.
char* volatile gLost = nullptr;
void* volatile gLostObject = nullptr;
// The file that says the probe lost its text, and the limit of its wait.
std::string gLostFile;
guint gLimit = 0;

__attribute__((noinline)) void ProbeLoseResultText(JSCValue* value) {
    gLost = jsc_value_to_string(value);
    gLost = nullptr;
}

__attribute__((noinline)) void ProbeLoseScriptContext() {
    JSCContext* context = jsc_context_new();
    gLostObject = jsc_context_evaluate(context, "({ name: 'kept by the context' })", -1);
    gLostObject = context;
    gLostObject = nullptr;
}

__attribute__((noinline)) void ProbeLoseFontMatch() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcFontSet* sets[] = {FcConfigGetFonts(nullptr, FcSetSystem)};
    FcResult result = FcResultNoMatch;
    gLostObject = sets[0] ? FcFontSetMatch(nullptr, sets, 1, pattern, &result) : nullptr;
    gLostObject = nullptr;
    FcPatternDestroy(pattern);
}

void OnCalled(GObject* source, GAsyncResult* result, gpointer loop) {
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    if (value) {
        ProbeLoseResultText(value);
        g_object_unref(value);
        ProbeLoseScriptContext();
        ProbeLoseFontMatch();
        std::ofstream(gLostFile) << "lost\n";
    }
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

void OnLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer loop) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    webkit_web_view_call_async_javascript_function(web, "return answer();", -1, nullptr, nullptr, nullptr, nullptr,
                                                   OnCalled, loop);
}

gboolean OnTimeout(gpointer loop) {
    gLimit = 0;
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

} // namespace

int main(int argc, char** argv) {
    WebBridge::CountLeaksByAsker();
    if (argc < 2 || !gtk_init_check(&argc, &argv)) return 2;
    gLostFile = argv[1];
    constexpr guint kLimitSeconds = 60;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    GtkWidget* window = gtk_offscreen_window_new();
    WebKitWebView* web = WebBridge::NewWebView("web-context", context, content);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web));
    gtk_widget_show_all(window);
    g_signal_connect(web, "load-changed", G_CALLBACK(OnLoadChanged), loop);
    webkit_web_view_load_html(web, "<script>function answer() { return 'the answer'; }</script><p>probe</p>", nullptr);
    gLimit = g_timeout_add_seconds(kLimitSeconds, OnTimeout, loop);
    g_main_loop_run(loop);
    if (gLimit) g_source_remove(gLimit);
    gtk_widget_destroy(window);
    g_object_unref(content);
    g_object_unref(context);
    g_main_loop_unref(loop);
    return 0;
}
