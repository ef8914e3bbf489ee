// Opens Kravell.clap's editor once, in this fresh process, as a CLAP host on X11 shows a
// plug-in: a top-level window of its own under the window manager, made at the size the editor
// gives, the editor embedded in it, the window resized whenever the plug-in asks; the host's
// loop services the plug-in's timers and descriptors. Prints, once the window is on screen and
// holds the editor whole at the size it gives (or after 30 s), what became of the size:
//
//   ClapHostProbe MODULE
//       "opening W H" (the size the editor gave first), "final W H" (the size it gives now) and
//       "shown W H" (the host's window as the X server has it).

#include "claphost/ClapHost.h"
#include "common/XErrors.h"

#include <cstdio>
#include <cstdlib>

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: ClapHostProbe MODULE\n");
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
    host.pumpUntil (shownWhole, 30000);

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
