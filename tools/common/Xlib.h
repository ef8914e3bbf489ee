#pragma once

// Xlib's headers without its KeyPress macro, which names one of the framework's classes (the
// framework's own headers take it away the same way), so that a unit, or a batch of units
// compiled as one, can include these and the framework's headers in any order.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#undef KeyPress
