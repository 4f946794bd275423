#pragma once
// The thread checker's list that the test programs, the hub program and the web engine program share.
//
// The GTK file chooser and GIO run worker threads of GLib, GIO, Pango and GIO's settings module (dconf)
// that synchronise through the uninstrumented libraries' own atomics, which the thread checker cannot
// see: it would report each hand-off as a race. What those libraries do through its interceptors is not
// watched (called_from_lib), so a race in our own frames is still reported, even when a library's loop
// called them; each name matches exactly one library, as the checker requires. A lock GdkPixbuf's loader
// takes inside such an unwatched call is then seen released but never taken: that report alone is
// dropped. Mesa's software rasteriser never calls our code and has no symbols to name; unwatching it
// hides its lock releases from the checker (false lock-order reports through LLVM), so its races stay
// matched by library. A program's __tsan_default_suppressions returns the list, with its own entries
// before.
#define QV_LIBRARY_THREAD_CHECK_LIST                                                                          \
    "called_from_lib:libglib-2.0.so\ncalled_from_lib:libgio-2.0.so\ncalled_from_lib:libgobject-2.0.so\n"       \
    "called_from_lib:libgtk-3.so\ncalled_from_lib:libgdk-3.so\n"                                               \
    "called_from_lib:libpango-1.0.so\ncalled_from_lib:libpangocairo-1.0.so\ncalled_from_lib:libpangoft2-1.0.so\n" \
    "called_from_lib:libfontconfig.so\ncalled_from_lib:libdconfsettings.so\n"                                  \
    "mutex:libgdk_pixbuf-2.0.so\n"                                                                             \
    "race:swrast_dri.so\nrace:libgallium\nrace:libLLVM\nrace:libEGL_mesa.so\nrace:libglapi.so\n"

// The programs that run the file chooser (the hub, the test programs) and whose own code calls neither
// cairo nor GLX: GTK draws the chooser through cairo and probes GL through libGLX, both taking their
// mutexes under Xlib's display lock and the other way round, all inside the libraries on the thread that
// runs the chooser. A lock-order report with a frame of either library is theirs.
#define QV_CHOOSER_THREAD_CHECK_LIST "deadlock:libcairo.so\ndeadlock:libGLX\n"
