// The anchor of the page engine's first-page benchmark: a plain WebKitGTK program that shows one local page
// in an offscreen window, as the engine program does, and says "finished" on its standard output once the
// page has loaded. It ends when its standard input closes.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    std::fputs("finished\n", stdout);
    std::fflush(stdout);
}

gboolean OnInput(GIOChannel*, GIOCondition, gpointer) {
    gtk_main_quit();
    return FALSE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <file address> <folder the page reads>\n", argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    // The same sandbox as the engine program's.
    const char* sandbox = std::getenv("QUILVANE_WEB_SANDBOX");
    if (!(sandbox && std::strcmp(sandbox, "off") == 0)) {
        webkit_web_context_set_sandbox_enabled(context, TRUE);
        webkit_web_context_add_path_to_sandbox(context, argv[2], TRUE);
    }
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 420);
    auto* web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(web),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_widget_set_size_request(GTK_WIDGET(web), 600, 420);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web));
    g_signal_connect(web, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
    gtk_widget_show_all(window);
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), OnInput, nullptr);
    webkit_web_view_load_uri(web, argv[1]);
    gtk_main();
    g_io_channel_unref(input);
    gtk_widget_destroy(window);
    g_object_unref(context);
    return 0;
}
