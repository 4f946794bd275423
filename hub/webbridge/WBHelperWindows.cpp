#include "hub/webbridge/WBHelperWindows.h"

#include <gdk/gdkx.h>
#include <X11/Xatom.h>

namespace WebBridge {

// The toolkit's own top-level helper window (the client leader of the process's display connection)
// carries the program's name; desktop tools that look for the hub's window by name or process would take
// it for one. It stays unmapped, out of the window manager's hands and nameless.
void UnnameHelperWindows() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    GdkWindow* leader = gdk_display_get_default_group(display);
    if (!leader) return;
    Display* dpy = gdk_x11_display_get_xdisplay(display);
    const ::Window window = gdk_x11_window_get_xid(leader);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(dpy, window, CWOverrideRedirect, &attributes);
    XDeleteProperty(dpy, window, XA_WM_NAME);
    XDeleteProperty(dpy, window, XInternAtom(dpy, "_NET_WM_NAME", False));
    XSync(dpy, False);
}

} // namespace WebBridge
