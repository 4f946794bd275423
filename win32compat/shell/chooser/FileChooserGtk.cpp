// The file chooser library of the stand-in's file and folder dialogs for users with a display: a GTK 3
// file chooser run modally, serving the calling thread's messages while it is open. Tests drive it from
// the inside through GTK's own calls (QvChooserScriptInside).
#include <gtk/gtk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "win32compat/shell/chooser/ChooserLeakScope.h"
#include "win32compat/shell/chooser/ChooserProtocol.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using w32c::chooser::LibraryScope;
using w32c::chooser::OurHandlerScope;
using w32c::chooser::Answer;
using w32c::chooser::Request;

struct Run {
    GtkWidget* dialog = nullptr;
    int response = GTK_RESPONSE_NONE;
    bool done = false;
    int (*serve)() = nullptr;
    int served = 0;
};

// The test's script and what the last chooser showed, read back through GTK.
struct TestState {
    std::vector<std::string> script;
    size_t step = 0;
    int waited = 0;
    int settled = 0;  // ticks the chooser has shown the folder asked for
    bool endAsked = false;
    std::string asked;
};

TestState& Test() {
    static TestState t;
    return t;
}

GtkFileChooser* Chooser(Run* run) { return GTK_FILE_CHOOSER(run->dialog); }

int SelectedCount(GtkFileChooser* chooser) {
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    int n = static_cast<int>(g_slist_length(names));
    g_slist_free_full(names, g_free);
    return n;
}

void Respond(Run* run, int response) { gtk_dialog_response(GTK_DIALOG(run->dialog), response); }

// The messages GTK shows over the chooser: an error about what was typed, a question before replacing.
std::vector<GtkWidget*> MessagesOver(GtkWidget* dialog) {
    std::vector<GtkWidget*> shown;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (w->data != dialog && GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            shown.push_back(GTK_WIDGET(w->data));
    g_list_free(windows);
    return shown;
}

// Such a message holds the run inside its own loop until answered: each is answered as cancelled. What
// they said, a line each.
std::string EndMessagesOver(GtkWidget* dialog) {
    std::string said;
    for (GtkWidget* shown : MessagesOver(dialog)) {
        gchar* text = nullptr;
        gchar* detail = nullptr;
        g_object_get(shown, "text", &text, "secondary-text", &detail, nullptr);
        said += std::string("message over the chooser: ") + (text ? text : "") + (detail ? " (" : "") +
                (detail ? detail : "") + (detail ? ")" : "") + "\n";
        g_free(detail);
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_CANCEL);
    }
    return said;
}

// One step of the test's script a tick; "expect" waits (a bounded number of ticks) for the selection.
void StepScript(Run* run) {
    TestState& t = Test();
    if (t.step >= t.script.size()) return;
    const std::string& line = t.script[t.step];
    size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
    GtkFileChooser* chooser = Chooser(run);
    if (verb == "expect") {
        if (SelectedCount(chooser) != std::stoi(arg)) {
            if (++t.waited < 1000) return;
            t.asked += "timeout\n";
            t.script.clear();
            Respond(run, GTK_RESPONSE_CANCEL);
            return;
        }
        t.waited = 0;
    } else if (verb == "folder") {
        // GTK loads a folder in the background, and a load begun earlier (the dialog's first folder) can
        // finish later and take over: the step ends once the chooser has shown the folder for a few ticks.
        gchar* shown = gtk_file_chooser_get_current_folder(chooser);
        const bool there = shown && arg == shown;
        g_free(shown);
        if (!there) {
            if (t.waited % 5 == 0) gtk_file_chooser_set_current_folder(chooser, arg.c_str());
            t.settled = 0;
        }
        if (++t.waited < 1000 && (!there || ++t.settled < 5)) return;
        if (!there) t.asked += "timeout\n";
        t.waited = 0;
        t.settled = 0;
    } else if (verb == "name") {
        gtk_file_chooser_set_current_name(chooser, arg.c_str());
    } else if (verb == "select") {
        gtk_file_chooser_select_filename(chooser, arg.c_str());
    } else if (verb == "filter") {
        GSList* filters = gtk_file_chooser_list_filters(chooser);
        if (auto* f = static_cast<GtkFileFilter*>(g_slist_nth_data(filters, guint(std::stoi(arg) - 1))))
            gtk_file_chooser_set_filter(chooser, f);
        g_slist_free(filters);
    } else if (verb == "escape") {
        // What the Esc key does in a dialog.
        g_signal_emit_by_name(run->dialog, "close");
    } else if (verb == "close") {
        // What the close button of the dialog's title bar does.
        gtk_window_close(GTK_WINDOW(run->dialog));
    } else if (verb == "all") {
        gtk_file_chooser_select_all(chooser);
    } else if (verb == "respond") {
        // Accepting goes through the dialog's button, as a click would, so that the chooser's own checks run;
        // from a source of its own, as a click comes, so that a question they ask does not hold the ticks.
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(run->dialog), GTK_RESPONSE_ACCEPT);
        if (arg == "accept" && button)
            g_idle_add_full(
                G_PRIORITY_DEFAULT_IDLE,
                [](gpointer b) {
                    gtk_button_clicked(GTK_BUTTON(b));
                    return G_SOURCE_REMOVE;
                },
                g_object_ref(button), g_object_unref);
        else Respond(run, GTK_RESPONSE_CANCEL);
    } else if (verb == "end") {
        // Once a message of the chooser's own stands over it (a bounded number of ticks).
        if (MessagesOver(run->dialog).empty() && ++t.waited < 1000) return;
        t.waited = 0;
        t.endAsked = true;
    } else if (verb == "stuck") {
        // After a response was asked for: the dialog did not end in time.
        if (++t.waited < 1000) return;
        t.asked += "stuck\n";
        t.script.clear();
        run->done = true;
        t.asked += EndMessagesOver(run->dialog);
        return;
    }
    ++t.step;
}

gboolean Tick(gpointer data) {
    OurHandlerScope ours;
    auto* run = static_cast<Run*>(data);
    if (run->done) return G_SOURCE_CONTINUE;
    bool end = std::exchange(Test().endAsked, false);
    if (!end && run->serve) {
        ++run->served;
        end = run->serve() != 0;
    }
    if (end) {
        // An end asked while the chooser is open (the program closing) does not wait on its messages.
        run->response = GTK_RESPONSE_CANCEL;
        run->done = true;
        Test().asked += EndMessagesOver(run->dialog);
        return G_SOURCE_CONTINUE;
    }
    StepScript(run);
    return G_SOURCE_CONTINUE;
}

void OnResponse(GtkDialog*, gint response, gpointer data) {
    OurHandlerScope ours;
    auto* run = static_cast<Run*>(data);
    run->response = response;
    run->done = true;
}

// The title bar's close button and Esc end the run as Cancel does; the dialog stays for the run to
// destroy, once.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    OurHandlerScope ours;
    auto* run = static_cast<Run*>(data);
    run->response = GTK_RESPONSE_CANCEL;
    run->done = true;
    return TRUE;
}

// The chooser's own widget inside the dialog, whose selection the dialog's accept button follows.
GtkWidget* ChooserWidget(GtkWidget* dialog) {
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))));
    for (GList* c = children; c && !found; c = c->next)
        if (GTK_IS_FILE_CHOOSER_WIDGET(c->data)) found = GTK_WIDGET(c->data);
    g_list_free(children);
    return found;
}

// GTK turns the location entry's inline completion on again each time the entry has listed a folder.
void KeepInlineCompletionOff(GObject* completion, GParamSpec*, gpointer) {
    OurHandlerScope ours;
    if (gtk_entry_completion_get_inline_completion(GTK_ENTRY_COMPLETION(completion)))
        gtk_entry_completion_set_inline_completion(GTK_ENTRY_COMPLETION(completion), FALSE);
}

// Set on a completion whose inline completion is kept off.
constexpr const char* kInlineOffMark = "qv-inline-off";

bool IsEnterKey(const GdkEvent* event) {
    if (event->type != GDK_KEY_PRESS) return false;
    const guint key = event->key.keyval;
    return key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter;
}

// A key reaches the dialog's focus widget, before GTK hands it on.
// - Ctrl+L and the path typed after it make a new location entry the focus before GTK has realized it;
//   the keys then go to an unrealized widget (GTK's critical, the key lost). The entry is realized first.
// - The entry's inline completion, when a folder's listing comes in between two keys, inserts the rest
//   of the names' common beginning unselected, so the next keys typed are added after it and the path
//   names a folder that is not there (whose failed listing leaves the completion without a model: GTK's
//   critical at each key after). The entry keeps its completion list and Tab, without inline insertion.
// - The dialog enables its accept button a while after the entry's text last changed: Return typed
//   sooner does nothing. The button is brought up to date for the text before Return reaches the entry.
gboolean OnKey(GtkWidget* dialog, GdkEvent* event, gpointer) {
    OurHandlerScope ours;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
    if (!focus) return FALSE;
    if (gtk_widget_get_visible(focus) && !gtk_widget_get_realized(focus)) gtk_widget_realize(focus);
    if (!GTK_IS_ENTRY(focus)) return FALSE;
    GtkEntryCompletion* completion = gtk_entry_get_completion(GTK_ENTRY(focus));
    if (completion && !g_object_get_data(G_OBJECT(completion), kInlineOffMark)) {
        g_object_set_data(G_OBJECT(completion), kInlineOffMark, completion);
        g_signal_connect(completion, "notify::inline-completion", G_CALLBACK(KeepInlineCompletionOff), nullptr);
        gtk_entry_completion_set_inline_completion(completion, FALSE);
    }
    if (IsEnterKey(event) && gtk_entry_get_text_length(GTK_ENTRY(focus)) > 0)
        if (GtkWidget* widget = ChooserWidget(dialog)) g_signal_emit_by_name(widget, "selection-changed");
    return FALSE;
}

// What the dialog shows, as GTK reports it.
std::string Describe(GtkFileChooser* chooser, GtkWidget* dialog) {
    std::ostringstream out;
    out << "action " << int(gtk_file_chooser_get_action(chooser)) << "\n";
    out << "title " << (gtk_window_get_title(GTK_WINDOW(dialog)) ? gtk_window_get_title(GTK_WINDOW(dialog)) : "")
        << "\n";
    out << "multiple " << (gtk_file_chooser_get_select_multiple(chooser) ? 1 : 0) << "\n";
    out << "overwrite " << (gtk_file_chooser_get_do_overwrite_confirmation(chooser) ? 1 : 0) << "\n";
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    out << "filters";
    for (GSList* f = filters; f; f = f->next) out << " [" << gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)) << "]";
    out << "\n";
    GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
    out << "filter " << (current ? g_slist_index(filters, current) + 1 : 0) << "\n";
    g_slist_free(filters);
    return out.str();
}

// The chooser stands over its owner's window, for the desktop (transient for it, so that a window manager
// keeps it above the owner) and on the screen (centred on it, not at the screen's corner).
// The owner the chooser is centred on, until the chooser has shown at its own size.
struct Centring {
    GdkWindow* owner = nullptr;
    int width = 0, height = 0;  // the size last centred for
    bool shown = false;
};

void CentreOn(GtkWidget* dialog, Centring* c, int width, int height) {
    int x = 0, y = 0;
    gdk_window_get_origin(c->owner, &x, &y);
    c->width = width;
    c->height = height;
    x += (gdk_window_get_width(c->owner) - width) / 2;
    y += (gdk_window_get_height(c->owner) - height) / 2;
    // A chooser larger than its owner keeps its top-left corner, and so its title bar, on the work area.
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(c->owner), c->owner)) {
        GdkRectangle area{};
        gdk_monitor_get_workarea(monitor, &area);
        x = std::max(area.x, x);
        y = std::max(area.y, y);
    }
    gtk_window_move(GTK_WINDOW(dialog), x, y);
}

// The chooser takes its size as it maps, after its first placement: each new size until then is centred
// again.
gboolean OnConfigure(GtkWidget* dialog, GdkEventConfigure* event, gpointer data) {
    OurHandlerScope ours;
    auto* c = static_cast<Centring*>(data);
    if (event->width != c->width || event->height != c->height) CentreOn(dialog, c, event->width, event->height);
    if (c->shown) g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(&OnConfigure), data);
    return FALSE;
}

gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer data) {
    OurHandlerScope ours;
    static_cast<Centring*>(data)->shown = true;
    return FALSE;
}

void StandOverOwner(GtkWidget* dialog, unsigned long ownerWindow) {
    GdkDisplay* display = gdk_display_get_default();
    if (!ownerWindow || !GDK_IS_X11_DISPLAY(display)) return;
    GdkWindow* owner = gdk_x11_window_foreign_new_for_display(display, ownerWindow);
    if (!owner) return;
    gtk_widget_realize(dialog);
    gdk_window_set_transient_for(gtk_widget_get_window(dialog), owner);
    auto* c = new Centring{owner};
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(dialog), &width, &height);
    CentreOn(dialog, c, width, height);
    g_signal_connect(dialog, "configure-event", G_CALLBACK(OnConfigure), c);
    g_signal_connect(dialog, "map-event", G_CALLBACK(OnMapped), c);
    // The record and the owner's reference go with the dialog.
    g_object_set_data_full(G_OBJECT(dialog), "qv-centring", c, [](gpointer data) {
        auto* centring = static_cast<Centring*>(data);
        g_object_unref(centring->owner);
        delete centring;
    });
}
#if defined(__SANITIZE_ADDRESS__)
// Pango's font map keeps fontconfig patterns whose parts the leak checker cannot follow: in sanitized
// builds it goes at exit. Fontconfig's own state goes after it, with the font engine's configuration,
// whose step the program set before this one.
void EndFontMap() { pango_cairo_font_map_set_default(nullptr); }
#endif

bool StartToolkit() {
    static int state = 0;  // 0 not tried, 1 running, 2 failed
    if (state == 0) {
        // The process's locale stays as it is: numbers are read and written the same everywhere.
        gtk_disable_setlocale();
        {
            LibraryScope start;
            state = gtk_init_check(nullptr, nullptr) ? 1 : 2;
        }
#if defined(__SANITIZE_ADDRESS__)
        if (state == 1) std::atexit(EndFontMap);
#endif
    }
    return state == 1;
}

} // namespace

QV_EXPORT int QvRunFileChooser(const Request* request, Answer* answer, int (*serve)()) {
    if (!request || !answer || !StartToolkit()) return 0;
    static const GtkFileChooserAction actions[] = {GTK_FILE_CHOOSER_ACTION_OPEN, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                   GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER};
    const int kind = request->kind >= 0 && request->kind <= 2 ? request->kind : 0;
    const char* accept = kind == w32c::chooser::kSave ? "_Save" : kind == w32c::chooser::kFolder ? "_Select" : "_Open";
    Run run;
    run.serve = serve;
    run.dialog = gtk_file_chooser_dialog_new(request->title.c_str(), nullptr, actions[kind], "_Cancel",
                                             GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    // Held from here to its one destruction below, whatever GTK does with it meanwhile.
    g_object_ref_sink(run.dialog);
    GtkFileChooser* chooser = Chooser(&run);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, request->multiple);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, request->overwritePrompt);
    std::vector<GtkFileFilter*> filters;
    for (const auto& [description, patterns] : request->filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, description.c_str());
        std::stringstream list(patterns);
        std::string pattern;
        while (std::getline(list, pattern, ';'))
            if (!pattern.empty()) gtk_file_filter_add_pattern(filter, pattern.c_str());
        gtk_file_chooser_add_filter(chooser, filter);
        filters.push_back(filter);
    }
    if (!filters.empty()) {
        size_t index = request->filterIndex > 0 ? size_t(request->filterIndex - 1) : 0;
        gtk_file_chooser_set_filter(chooser, filters[index < filters.size() ? index : 0]);
    }
    if (!request->folder.empty()) gtk_file_chooser_set_current_folder(chooser, request->folder.c_str());
    if (kind == w32c::chooser::kSave && !request->name.empty())
        gtk_file_chooser_set_current_name(chooser, request->name.c_str());
    g_signal_connect(run.dialog, "response", G_CALLBACK(OnResponse), &run);
    g_signal_connect(run.dialog, "delete-event", G_CALLBACK(OnDelete), &run);
    g_signal_connect(run.dialog, "key-press-event", G_CALLBACK(OnKey), nullptr);
    g_signal_connect(run.dialog, "key-release-event", G_CALLBACK(OnKey), nullptr);
    gtk_window_set_modal(GTK_WINDOW(run.dialog), TRUE);
    StandOverOwner(run.dialog, request->ownerWindow);
    gtk_widget_show(run.dialog);
    Test().asked = Describe(chooser, run.dialog);
    guint tick = g_timeout_add(10, Tick, &run);
    {
        LibraryScope loop;
        while (!run.done) g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);

    int chosen = 0;
    if (run.response == GTK_RESPONSE_ACCEPT) {
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        for (GSList* n = names; n; n = n->next) answer->paths.emplace_back(static_cast<const char*>(n->data));
        g_slist_free_full(names, g_free);
        GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
        for (size_t i = 0; i < filters.size(); ++i)
            if (filters[i] == current) answer->filterIndex = int(i + 1);
        chosen = answer->paths.empty() ? 0 : 1;
    }
    Test().asked += "served " + std::string(run.served > 0 ? "yes" : "no") + "\n";
    gtk_widget_destroy(run.dialog);
    g_object_unref(run.dialog);
    {
        LibraryScope loop;
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    // The server has taken the chooser off the screen before the caller goes on to draw or look there.
    gdk_display_sync(gdk_display_get_default());
    return chosen;
}

// ---- The test's side ----

// Lines run one a tick while the next chooser is open: "folder P", "name N", "select P", "all" (selects
// every file shown), "filter I" (1-based), "expect N" (waits for N selected files), "respond accept|cancel",
// "escape" (the Esc key), "close" (the dialog's close button), "end" (an end asked from outside, as the
// serving call answers it when the program closes, once a message of the chooser's own is up if one comes).
// A chooser still open a while after its script ended is closed as cancelled, with any message GTK shows
// over it ("message over the chooser: " and its text in what it showed).
QV_EXPORT void QvChooserScriptInside(const char* script) {
    TestState& t = Test();
    t.script.clear();
    t.step = 0;
    t.waited = 0;
    t.settled = 0;
    t.endAsked = false;
    std::stringstream lines(script ? script : "");
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty()) t.script.push_back(line);
    // Whatever the script does, the chooser ends within a bounded number of ticks.
    t.script.push_back("stuck");
}

// What the last chooser showed ("action", "title", "multiple", "overwrite", "filters", "filter" and
// "served" lines); the full length.
QV_EXPORT int QvChooserLastAsked(char* buffer, int size) {
    const std::string& a = Test().asked;
    if (buffer && size > 0) {
        size_t n = a.size() < size_t(size - 1) ? a.size() : size_t(size - 1);
        std::memcpy(buffer, a.data(), n);
        buffer[n] = 0;
    }
    return static_cast<int>(a.size());
}
