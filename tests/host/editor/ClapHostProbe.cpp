// Opens Kravell.clap's editor once, in this fresh process, as a CLAP host on X11 shows a
// plug-in: a top-level window of its own under the window manager, made at the size the editor
// gives, the editor embedded in it, the window resized whenever the plug-in asks; the host's
// loop services the plug-in's timers and descriptors. Prints, once the window is on screen and
// holds the editor whole at the size it gives (or after 30 s), what became of the size:
//
//   ClapHostProbe MODULE [capture PPM]
//       "opening W H" (the size the editor gave first), "final W H" (the size it gives now) and
//       "shown W H" (the host's window as the X server has it); with capture, once the editor
//       is also drawn, "size W H" (the size it gives), "window W H" and "child W H" (the host's
//       window and the plug-in's in it) and the window's picture in PPM.

#include "claphost/ClapHost.h"
#include "common/XErrors.h"
#include "support/WindowCapture.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

int main (int argc, char* argv[])
{
    const auto capture = argc == 4 && std::string (argv[2]) == "capture";
    if (argc != 2 && ! capture)
    {
        std::fprintf (stderr, "usage: ClapHostProbe MODULE [capture PPM]\n");
        return 2;
    }
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    keepXErrorsNonFatal();

    ClapHost host (argv[1]);
    const auto* gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    if (! host.error().empty() || gui == nullptr || ! gui->create (host.plugin(), CLAP_WINDOW_API_X11, false))
    {
        std::fprintf (stderr, "could not open the editor of %s: %s\n", argv[1], host.error().c_str());
        return 1;
    }
    uint32_t width = 0, height = 0;
    gui->get_size (host.plugin(), &width, &height);
    std::printf ("opening %u %u\n", width, height);

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 1;
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, width, height, 0, 0, 0);
    XStoreName (display, window, "Kravell (CLAP)");
    XSync (display, False); // the window exists on the server before the plug-in's connection uses it
    host.onResizeRequest = [&] (uint32_t w, uint32_t h) {
        XResizeWindow (display, window, w, h);
        XFlush (display);
        return true;
    };
    clap_window_t parent { CLAP_WINDOW_API_X11, {} };
    parent.x11 = window;
    gui->set_parent (host.plugin(), &parent);
    gui->show (host.plugin());
    XMapWindow (display, window);
    XFlush (display);

    const auto sizeOf = [&] (Window w, bool& viewable) {
        XWindowAttributes attributes {};
        viewable = XGetWindowAttributes (display, w, &attributes) != 0 && attributes.map_state == IsViewable;
        return std::make_pair ((uint32_t) attributes.width, (uint32_t) attributes.height);
    };
    const auto shownWhole = [&] {
        XSync (display, False);
        uint32_t w = 0, h = 0;
        gui->get_size (host.plugin(), &w, &h);
        bool hostViewable = false, childViewable = false;
        const auto shown = sizeOf (window, hostViewable);
        Window root = 0, parentWindow = 0, *children = nullptr;
        unsigned int count = 0;
        std::pair<uint32_t, uint32_t> child { 0, 0 };
        if (XQueryTree (display, window, &root, &parentWindow, &children, &count) != 0 && count > 0)
            child = sizeOf (children[0], childViewable);
        if (children != nullptr)
            XFree (children);
        if (std::getenv ("KRAVELL_PROBE_DEBUG") != nullptr)
            std::fprintf (stderr, "host %d %u %u child %d %u %u (of %u) editor %u %u\n", hostViewable, shown.first, shown.second, childViewable, child.first, child.second, count, w, h);
        return hostViewable && childViewable && shown == std::make_pair (w, h) && child == shown;
    };
    // Drawn: the window shows many colours (an editor not yet painted shows one or two).
    const auto drawn = [&] {
        bool viewable = false;
        const auto size = sizeOf (window, viewable);
        auto* image = viewable ? XGetImage (display, window, 0, 0, size.first, size.second, AllPlanes, ZPixmap) : nullptr;
        if (image == nullptr)
            return false;
        std::set<unsigned long> colours;
        for (uint32_t y = 0; y < size.second && colours.size() < 64; y += 3)
            for (uint32_t x = 0; x < size.first; x += 3)
                colours.insert (XGetPixel (image, (int) x, (int) y));
        XDestroyImage (image);
        return colours.size() >= 64;
    };
    host.pumpUntil ([&] { return shownWhole() && (! capture || drawn()); }, 30000);
    if (capture)
    {
        gui->get_size (host.plugin(), &width, &height);
        std::printf ("size %u %u\n", width, height);
        windowcapture::printGeometry (display, window);
        windowcapture::savePicture (display, window, argv[3]);
    }

    gui->get_size (host.plugin(), &width, &height);
    std::printf ("final %u %u\n", width, height);
    bool viewable = false;
    const auto shown = sizeOf (window, viewable);
    std::printf ("shown %u %u\n", shown.first, shown.second);

    gui->destroy (host.plugin());
    XDestroyWindow (display, window);
    XCloseDisplay (display);
    return host.threadViolations().empty() ? 0 : 3;
}
