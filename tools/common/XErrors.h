#pragma once

#include "Xlib.h"

#include <atomic>
#include <cstdio>
#include <dlfcn.h>

/** Keeps X errors from ending the process, as hosts do: the toolkits they are built on install
    a handler that reports and goes on, where Xlib's default one exits. The framework does not
    install its own unless it is the application, and it asks about windows of other programs
    (the one holding the focus, and its parents); one that vanishes between two requests
    would otherwise end a test or a probe now and then.
    Xlib is opened here (and kept) rather than linked, as the framework opens it: the same
    library, so the handler is the one the framework's requests meet. */
inline void keepXErrorsNonFatal()
{
    using SetHandler = XErrorHandler (*) (XErrorHandler);
    auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    if (xlib == nullptr)
        return;
    if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (xlib, "XSetErrorHandler")))
        setHandler ([] (Display*, XErrorEvent* error) {
            // The first few only: a window that vanished is asked about again at once. Any
            // thread with a connection of its own can land here.
            static std::atomic<int> reported { 0 };
            if (reported.fetch_add (1) < 10)
                std::fprintf (stderr, "X error %d (request %d) on 0x%lx: reported and ignored, as hosts do\n",
                              (int) error->error_code, (int) error->request_code, (unsigned long) error->resourceid);
            return 0;
        });
}
