// SPDX-License-Identifier: MIT
#include "gui/support/x11_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace lumeto::testing {

// Questions the X server, and sends it requests, over one Xlib connection that lives as long as
// the object. The windows asked about may vanish at any moment, so the constructor installs an
// error handler that swallows protocol errors, and the queries go by the status or value Xlib
// returns. That handler belongs to the whole process, so it covers other Xlib connections in it
// too. The methods that change or send something end with XSync, so the server has handled the
// request when they return.
struct X11Windows::Connection {
    Display* display = nullptr;
};

namespace {

// A window that went away between two questions answers with BadWindow; the tests ask
// about windows of other processes, so that is expected and only means "gone".
int ignoreErrors(Display*, XErrorEvent*) {
    // Xlib ignores this number. What counts is returning at all, since the default handler would
    // end the process.
    return 0;
}

}  // namespace

X11Windows::X11Windows(const std::string& display) : connection_(new Connection) {
    connection_->display = XOpenDisplay(display.c_str());
    if (connection_->display == nullptr) {
        // The destructor does not run for an object whose constructor throws, so the struct is
        // freed here.
        delete connection_;
        throw std::runtime_error("cannot open display " + display);
    }
    XSetErrorHandler(ignoreErrors);
}

X11Windows::~X11Windows() {
    XCloseDisplay(connection_->display);
    delete connection_;
}

WindowGeometry X11Windows::screen() {
    Display* d = connection_->display;
    const int number = XDefaultScreen(d);
    return WindowGeometry{0, 0, XDisplayWidth(d, number), XDisplayHeight(d, number)};
}

std::optional<unsigned long> X11Windows::systemTrayOwner() {
    Display* d = connection_->display;
    const Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
    const Window owner = XGetSelectionOwner(d, selection);
    // The server reports a selection that nobody owns as None, which is 0.
    if (owner == 0) {
        return std::nullopt;
    }
    return owner;
}

std::vector<unsigned long> X11Windows::descendants(unsigned long window) {
    std::vector<unsigned long> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window that has gone ends only its own branch of the walk; the recursion still lists its
    // siblings.
    if (XQueryTree(connection_->display, window, &root, &parent, &children, &count) == 0) {
        return found;
    }
    for (unsigned int i = 0; i < count; ++i) {
        // Each child comes before its own subtree: with children A and C, and B inside A, the
        // result is A, B, C.
        found.push_back(children[i]);
        const auto below = descendants(children[i]);
        found.insert(found.end(), below.begin(), below.end());
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

std::pair<std::string, std::string> X11Windows::windowClass(unsigned long window) {
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(connection_->display, window, &hint) == 0) {
        return {};
    }
    // Xlib allocated both names and leaves freeing them to the caller, so they are copied into
    // strings first.
    std::pair<std::string, std::string> names{hint.res_name != nullptr ? hint.res_name : "",
                                              hint.res_class != nullptr ? hint.res_class : ""};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return names;
}

std::optional<WindowGeometry> X11Windows::geometry(unsigned long window) {
    Display* d = connection_->display;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, window, &attributes) == 0) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    // The attributes hold a position relative to the parent, which for a docked icon is a wrapper.
    // Translating the window's own corner (0, 0) gives root coordinates instead: at (4, 4) in a
    // borderless wrapper at (1200, 0), the result is (1204, 4).
    if (XTranslateCoordinates(d, window, XDefaultRootWindow(d), 0, 0, &x, &y, &child) == 0) {
        return std::nullopt;
    }
    return WindowGeometry{x, y, attributes.width, attributes.height};
}

bool X11Windows::isViewable(unsigned long window) {
    XWindowAttributes attributes{};
    // Viewable is stricter than mapped: a mapped window inside an unmapped one does not count.
    // Neither does a window that has gone, as the first test fails for it.
    return XGetWindowAttributes(connection_->display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool X11Windows::isTopLevel(unsigned long window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(connection_->display, window, &root, &parent, &children, &count) == 0) {
        return false;
    }
    if (children != nullptr) {
        XFree(children);
    }
    // The root window itself has no parent, so it does not count as top-level.
    return parent == root;
}

void X11Windows::requestClose(unsigned long window) {
    Display* d = connection_->display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(d, window, False, NoEventMask, &event);
    // Waits for the server only, not for the program, which may close its window later or not at
    // all.
    XSync(d, False);
}

// Replaces the whole earlier value. The length handed to Xlib counts values, not bytes: {0, 0,
// 1280, 800} has length 4.
void X11Windows::setRootCardinals(const std::string& property, const std::vector<long>& values) {
    Display* d = connection_->display;
    const Atom name = XInternAtom(d, property.c_str(), False);
    const Atom cardinal = XInternAtom(d, "CARDINAL", False);
    // Format 32 properties travel as arrays of long, whatever the width of long.
    XChangeProperty(d, XDefaultRootWindow(d), name, cardinal, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
    XSync(d, False);
}

}  // namespace lumeto::testing
