#include "platform/HostWindowShown.h"

#if defined(__linux__)
 #include <X11/Xlib.h>
 #include <dlfcn.h>

namespace
{
/** Xlib's few calls used here, from the library the framework has already loaded: the plug-in
    links no X library of its own, so that it needs nothing the host's desktop may lack. */
struct Xlib
{
    Xlib()
    {
        handle = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        openDisplay = reinterpret_cast<decltype (openDisplay)> (dlsym (handle, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype (closeDisplay)> (dlsym (handle, "XCloseDisplay"));
        queryTree = reinterpret_cast<decltype (queryTree)> (dlsym (handle, "XQueryTree"));
        getWindowAttributes = reinterpret_cast<decltype (getWindowAttributes)> (dlsym (handle, "XGetWindowAttributes"));
        setErrorHandler = reinterpret_cast<decltype (setErrorHandler)> (dlsym (handle, "XSetErrorHandler"));
        freeData = reinterpret_cast<decltype (freeData)> (dlsym (handle, "XFree"));
    }

    ~Xlib()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    bool isComplete() const noexcept
    {
        return openDisplay != nullptr && closeDisplay != nullptr && queryTree != nullptr && getWindowAttributes != nullptr
               && setErrorHandler != nullptr && freeData != nullptr;
    }

    void* handle = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    Status (*queryTree) (Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    Status (*getWindowAttributes) (Display*, Window, XWindowAttributes*) = nullptr;
    XErrorHandler (*setErrorHandler) (XErrorHandler) = nullptr;
    int (*freeData) (void*) = nullptr;
};

Xlib& xlib()
{
    static Xlib library;
    return library;
}

// A window that is gone by the time it is asked about (the host closed it) answers with an
// error, which Xlib's default handler would turn into the end of the host's process.
int ignoreErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

HostWindowShown::HostWindowShown()
{
    if (xlib().isComplete())
        display = xlib().openDisplay (nullptr);
}

HostWindowShown::~HostWindowShown()
{
    if (display != nullptr)
        xlib().closeDisplay (static_cast<Display*> (display));
}

HostWindowShown::Sizes HostWindowShown::sizesOf (void* nativeHandle)
{
    Sizes sizes;
    auto* connection = static_cast<Display*> (display);
    const Window own = reinterpret_cast<unsigned long> (nativeHandle);
    if (connection == nullptr || own == 0)
        return sizes;

    const auto previousHandler = xlib().setErrorHandler (ignoreErrors);
    XWindowAttributes attributes {};
    if (xlib().getWindowAttributes (connection, own, &attributes) != 0)
    {
        sizes.ownWidth = attributes.width;
        sizes.ownHeight = attributes.height;

        // The top-level: the ancestor whose parent is the root (a window manager's frame, or
        // the host's window itself without one).
        auto topLevel = own;
        for (int depth = 0; depth < 64; ++depth)
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (xlib().queryTree (connection, topLevel, &root, &parent, &children, &count) == 0)
            {
                topLevel = 0;
                break;
            }
            if (children != nullptr)
                xlib().freeData (children);
            if (parent == 0 || parent == root)
                break;
            topLevel = parent;
        }

        XWindowAttributes top {};
        if (topLevel != 0 && xlib().getWindowAttributes (connection, topLevel, &top) != 0)
        {
            sizes.known = true;
            sizes.topLevelViewable = top.map_state == IsViewable;
            sizes.topLevelWidth = top.width;
            sizes.topLevelHeight = top.height;
        }
    }
    xlib().setErrorHandler (previousHandler);
    return sizes;
}

#else

HostWindowShown::HostWindowShown() = default;
HostWindowShown::~HostWindowShown() = default;

HostWindowShown::Sizes HostWindowShown::sizesOf (void*)
{
    return {};
}

#endif

bool HostWindowShown::isShownWhole (void* nativeHandle)
{
    const auto sizes = sizesOf (nativeHandle);
    return ! sizes.known
           || (sizes.topLevelViewable && sizes.topLevelWidth >= sizes.ownWidth && sizes.topLevelHeight >= sizes.ownHeight);
}

bool HostWindowShown::isTopLevelSmallerThan (void* nativeHandle, int width, int height)
{
    const auto sizes = sizesOf (nativeHandle);
    return sizes.known && (sizes.topLevelWidth < width || sizes.topLevelHeight < height);
}
