// A program of the test programs' main, and so of their leak checker's list, that loses one block in an
// idle handler GLib's loop runs, one in a signal handler GTK's code emits, and one in its own frame. The
// test beside it asks that the checker names each of these functions as its leak's allocator.
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "testkit/ChildProcess.h"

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

gboolean OnIdle(gpointer loop) {
    ProbeLeakInIdleHandler();
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

void OnValueChanged(GtkAdjustment*, gpointer) { ProbeLeakInSignalHandler(); }

} // namespace

QV_CHILD_MAIN(LeakListProbe) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_idle_add(OnIdle, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);

    GtkAdjustment* adjustment = gtk_adjustment_new(0, 0, 10, 1, 1, 0);
    g_object_ref_sink(adjustment);
    g_signal_connect(adjustment, "value-changed", G_CALLBACK(OnValueChanged), nullptr);
    gtk_adjustment_set_value(adjustment, 5);
    g_object_unref(adjustment);

    ProbeLeakInPlainCode();
    if (!args.empty()) std::ofstream(args[0]) << "ran\n";
    return 0;
}
