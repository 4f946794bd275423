// A program of the test programs' main, and so of their leak checker's list, that loses one block in an
// idle handler GLib's loop runs, one in a signal handler GTK's code emits, one in its own frame, and what
// GLib and fontconfig made for it in plain code, one in the serving call a file chooser makes while GTK's
// loop runs it, and in an idle handler of its own that the chooser's loop runs one block and what
// strndup, asprintf and realpath made for it (also in a call GLib makes whose last call is realpath's); it makes GLib grow its quark table, which drops the table's first block on purpose,
// and lists the fonts through the font engine; neither must be reported. The test beside it asks that the
// checker reports each of the probe's own leaks, and no other.
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "testkit/ChildProcess.h"
#include "win32compat/gdi/FontEngine.h"
#include "win32compat/shell/chooser/ChooserProtocol.h"

namespace {

// Each block is filled so that no compiler drops it, and its only pointer dies with the frame; each
// function calls the allocator itself, so that it is the first frame of its leak's report.
#define QV_LOSE_BLOCK(size)                      \
    void* volatile block = std::malloc(size);    \
    std::memset(block, 0x5A, size);              \
    block = nullptr

__attribute__((noinline)) void ProbeLeakInIdleHandler() { QV_LOSE_BLOCK(1111); }

__attribute__((noinline)) void ProbeLeakInSignalHandler() { QV_LOSE_BLOCK(2222); }

__attribute__((noinline)) void ProbeLeakInPlainCode() { QV_LOSE_BLOCK(3333); }

__attribute__((noinline)) void ProbeLeakInChooserServe() { QV_LOSE_BLOCK(6666); }

__attribute__((noinline)) void ProbeLeakInIdleUnderChooser() { QV_LOSE_BLOCK(7777); }

char* volatile gLostText = nullptr;

// What the C library allocates for its caller, lost by the source of ours that the chooser's loop runs,
// each of a size no library here makes. (A stream fopen opened is never lost: the C library lists it.)
const std::string& ProbeText() {
    static const std::string text(8887, 'c');
    return text;
}

__attribute__((noinline)) void ProbeLeakOfStrndupUnderChooser() {
    gLostText = strndup(ProbeText().c_str(), 8880);
    gLostText = nullptr;
}

__attribute__((noinline)) void ProbeLeakOfAsprintfUnderChooser() {
    char* text = nullptr;
    if (asprintf(&text, "%s", ProbeText().c_str()) > 0) gLostText = text;
    gLostText = nullptr;
}

__attribute__((noinline)) void ProbeLeakOfRealpathUnderChooser() {
    gLostText = realpath("/", nullptr);
    gLostText = nullptr;
}

// What the libraries allocate for their caller, lost by it: the caller owns it, so the leak is ours. The
// only pointer passes through here and is dropped.
void* volatile gLost = nullptr;

__attribute__((noinline)) void ProbeLeakOfGNew0() {
    gLost = g_new0(gchar, 5555);
    gLost = nullptr;
}

__attribute__((noinline)) void ProbeLeakOfGStrdup() {
    static const std::string text(4443, 'g');
    gLost = g_strdup(text.c_str());
    gLost = nullptr;
}

__attribute__((noinline)) void ProbeLeakOfFcPattern() {
    gLost = FcPatternCreate();
    gLost = nullptr;
}

__attribute__((noinline)) void ProbeLeakOfFcFontSet() {
    gLost = FcFontSetCreate();
    gLost = nullptr;
}

// More quarks than the first block of GLib's table holds.
void GrowQuarkTable() {
    for (int i = 0; i < 3000; ++i) g_quark_from_string(("leak-list-probe-" + std::to_string(i)).c_str());
}

gboolean OnIdle(gpointer loop) {
    ProbeLeakInIdleHandler();
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

void OnValueChanged(GtkAdjustment*, gpointer) { ProbeLeakInSignalHandler(); }

// Called by GLib as the idle source below goes; its only call is its last, which an optimizing compiler
// makes a jump, leaving no frame of its own under the C library's.
__attribute__((noinline)) void ProbeLeakOfRealpathInTailCallUnderChooser(gpointer) { realpath("/tmp", nullptr); }

using ChooserScript = void (*)(const char*);

// The chooser is cancelled only from here: its ticks come first, and a cancel they stepped to could end its
// loop before this source ran, leaving it to a later loop that is not the chooser's.
gboolean OnIdleUnderChooser(gpointer script) {
    ProbeLeakInIdleUnderChooser();
    ProbeLeakOfStrndupUnderChooser();
    ProbeLeakOfAsprintfUnderChooser();
    ProbeLeakOfRealpathUnderChooser();
    reinterpret_cast<ChooserScript>(script)("respond cancel\n");
    return G_SOURCE_REMOVE;
}

bool gServed = false;

int ServeOnce() {
    if (!gServed) ProbeLeakInChooserServe();
    gServed = true;
    return 0;
}

// A chooser from the library the dialogs load, cancelled by its script once it has served the caller.
bool RunChooser(const std::string& library, const std::string& folder) {
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return false;
    // Left loaded: the library frees its fonts at exit.
    auto run = reinterpret_cast<w32c::chooser::Entry>(dlsym(module, "QvRunFileChooser"));
    auto script = reinterpret_cast<ChooserScript>(dlsym(module, "QvChooserScriptInside"));
    if (!run || !script) return false;
    // Until the source below answers it, the chooser only waits (and ends unanswered after its bound).
    script("");
    // Waiting in the default context: the chooser's loop dispatches it.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, OnIdleUnderChooser, reinterpret_cast<gpointer>(script),
                    ProbeLeakOfRealpathInTailCallUnderChooser);
    w32c::chooser::Request request;
    request.title = "Probe";
    request.folder = folder;
    w32c::chooser::Answer answer;
    run(&request, &answer, &ServeOnce);
    return gServed;
}

} // namespace

QV_CHILD_MAIN(LeakListProbe) {
    GrowQuarkTable();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_idle_add(OnIdle, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);

    GtkAdjustment* adjustment = gtk_adjustment_new(0, 0, 10, 1, 1, 0);
    g_object_ref_sink(adjustment);
    g_signal_connect(adjustment, "value-changed", G_CALLBACK(OnValueChanged), nullptr);
    gtk_adjustment_set_value(adjustment, 5);
    g_object_unref(adjustment);

    // The chooser before the font engine: whichever starts first, both let go of fontconfig at exit
    // before its own state goes.
    if (args.size() < 3 || !RunChooser(args[1], args[2])) return 1;
    ProbeLeakInPlainCode();
    ProbeLeakOfGNew0();
    ProbeLeakOfGStrdup();
    ProbeLeakOfFcPattern();
    ProbeLeakOfFcFontSet();
    // The fonts of the test programs, through a configuration of the engine's own.
    if (w32c::ListFamilies().empty()) return 1;
    std::ofstream(args[0]) << "ran\n";
    return 0;
}
