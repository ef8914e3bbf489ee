// Kravell.clap's editor in our CLAP host's X11 window, as CLAP hosts on Linux embed it: in
// hosts that offer only timers and in hosts that also watch file descriptors, drawn, resized
// keeping its aspect, closed while the audio runs, and its knobs heard by the host; and states
// loaded while it plays.

#include "clap/ClapCrawlProcess.h"
#include "clap/ClapHosts.h"
#include "support/EditorLayout.h"

#include "../../tools/common/Xlib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace
{
/** The test's own X connection and the host's window the editor goes into. */
class HostWindow final
{
public:
    HostWindow (uint32_t width, uint32_t height)
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            throw std::runtime_error ("no X display");
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, width, height, 0, 0, 0);
        XStoreName (display, window, "Kravell in the CLAP test host");
        XMapRaised (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    void resize (uint32_t width, uint32_t height)
    {
        XResizeWindow (display, window, width, height);
        XSync (display, False);
    }

    bool isViewable()
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    /** The size of the window the plug-in put into ours, or (0, 0) when there is none. */
    std::pair<int, int> childSize()
    {
        XSync (display, False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::pair<int, int> size { 0, 0 };
        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && count > 0)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[0], &attributes) != 0 && attributes.map_state == IsViewable)
                size = { attributes.width, attributes.height };
        }
        if (children != nullptr)
            XFree (children);
        return size;
    }

    /** Whether the window shows a drawn editor: many colours, none covering nine tenths. */
    bool looksDrawn()
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return false;
        auto* image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        std::map<unsigned long, int> colours;
        for (int y = 0; y < attributes.height; y += 2)
            for (int x = 0; x < attributes.width; x += 2)
                ++colours[XGetPixel (image, x, y)];
        XDestroyImage (image);
        int most = 0, total = 0;
        for (const auto& [colour, count] : colours)
        {
            most = std::max (most, count);
            total += count;
        }
        return colours.size() >= 64 && most < total * 9 / 10;
    }

    /** A point of the window on the screen, for the pointer. */
    std::pair<int, int> onScreen (int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
        return { rootX, rootY };
    }

    Window id() const noexcept { return window; }

private:
    Display* display = nullptr;
    Window window = 0;
};


int runCommand (const std::string& command) { return std::system (command.c_str()); }

/** Drags with the pointer from a point of the screen, up by distance (down where it is
    negative), as a user turns a knob. */
void dragUp (std::pair<int, int> from, int distance)
{
    const auto [x, y] = from;
    char command[256];
    std::snprintf (command, sizeof (command), "xdotool mousemove --sync %d %d mousedown 1 mousemove --sync %d %d mousemove --sync %d %d mouseup 1",
                   x, y, x, y - distance / 2, x, y - distance);
    if (runCommand (command) != 0)
        throw std::runtime_error ("xdotool failed");
}

/** What a command prints, its trailing newline dropped. */
std::string outputOf (const std::string& command)
{
    std::string text;
    if (auto* pipe = popen (command.c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets (buffer, sizeof (buffer), pipe) != nullptr)
            text += buffer;
        pclose (pipe);
    }
    while (! text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

/** Whether a window of exactly this title is showing (the editor's dialogs are windows of
    their own). */
bool windowShows (const std::string& title)
{
    return ! outputOf ("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null").empty();
}

/** Keys typed as a user types them, while the host's loop goes on servicing the plug-in. */
int typeWhileServiced (ClapHost& host, const std::string& command)
{
    std::atomic<bool> done { false };
    int result = -1;
    std::thread typing ([&] {
        result = runCommand (command);
        done.store (true);
    });
    host.pumpUntil ([&] { return done.load(); });
    typing.join();
    return result;
}

/** Clicks at a point of the screen, as a user does. */
void clickAt (std::pair<int, int> point)
{
    if (runCommand ("xdotool mousemove --sync " + std::to_string (point.first) + " " + std::to_string (point.second) + " click 1") != 0)
        throw std::runtime_error ("xdotool failed");
}

struct Gesture
{
    int begins = 0, values = 0, ends = 0;
    double lastValue = 0.0;
    bool ordered = true; // values only between a begin and its end
};

Gesture gestureOf (const ClapHost::EventList& events, clap_id id)
{
    Gesture gesture;
    bool open = false;
    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& header = events[i];
        if (header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN && reinterpret_cast<const clap_event_param_gesture_t&> (header).param_id == id)
        {
            ++gesture.begins;
            open = true;
        }
        else if (header.type == CLAP_EVENT_PARAM_GESTURE_END && reinterpret_cast<const clap_event_param_gesture_t&> (header).param_id == id)
        {
            ++gesture.ends;
            gesture.ordered = gesture.ordered && open;
            open = false;
        }
        else if (header.type == CLAP_EVENT_PARAM_VALUE && reinterpret_cast<const clap_event_param_value_t&> (header).param_id == id)
        {
            ++gesture.values;
            gesture.ordered = gesture.ordered && open;
            gesture.lastValue = reinterpret_cast<const clap_event_param_value_t&> (header).value;
        }
    }
    return gesture;
}
} // namespace

/** The editor opened in a host window of the test display. */
class ClapEditorFixture : public ::testing::Test, protected ClapHosts
{
protected:
    void TearDown() override
    {
        if (gui != nullptr && hosts.size() > 0)
            gui->destroy (hosts.front()->plugin());
        window.reset();
        checkThreads();
    }

    ClapHost& open (ClapHost::Loop loop)
    {
        auto& host = loadClap (loop);
        gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        if (gui == nullptr)
            throw std::runtime_error ("no gui extension");
        EXPECT_TRUE (gui->is_api_supported (host.plugin(), CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE (gui->is_api_supported (host.plugin(), CLAP_WINDOW_API_X11, true));
        EXPECT_FALSE (gui->is_api_supported (host.plugin(), CLAP_WINDOW_API_WAYLAND, false));
        const char* api = nullptr;
        bool floating = true;
        EXPECT_TRUE (gui->get_preferred_api (host.plugin(), &api, &floating));
        EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
        EXPECT_FALSE (floating);

        if (! gui->create (host.plugin(), CLAP_WINDOW_API_X11, false))
            throw std::runtime_error ("gui.create failed");
        if (! gui->get_size (host.plugin(), &width, &height) || width == 0 || height == 0)
            throw std::runtime_error ("no size");
        window = std::make_unique<HostWindow> (width, height);
        // Hosts follow the editor's own requests to resize.
        host.onResizeRequest = [this] (uint32_t w, uint32_t h) {
            width = w;
            height = h;
            window->resize (w, h);
            return true;
        };
        clap_window_t parent { CLAP_WINDOW_API_X11, {} };
        parent.x11 = window->id();
        EXPECT_TRUE (gui->set_parent (host.plugin(), &parent));
        EXPECT_TRUE (gui->show (host.plugin()));
        EXPECT_TRUE (host.pumpUntil ([&] { return window->isViewable() && window->childSize() == std::make_pair ((int) width, (int) height) && window->looksDrawn(); }))
            << "child " << window->childSize().first << " x " << window->childSize().second << " in " << width << " x " << height;
        return host;
    }

    const clap_plugin_gui_t* gui = nullptr;
    std::unique_ptr<HostWindow> window;
    uint32_t width = 0, height = 0;
};

class ClapEditorInHost : public ClapEditorFixture, public ::testing::WithParamInterface<ClapHost::Loop>
{
};

TEST_P (ClapEditorInHost, OpensDrawnResizesKeepingItsAspectAndClosesWhilePlaying)
{
    auto& host = open (GetParam());

    // Serviced from the host's loop: its descriptors where it watches them, its timer always.
    if (GetParam() == ClapHost::Loop::timersAndFds)
    {
        EXPECT_GT (host.fdCount(), 0u);
        EXPECT_GT (host.fdCallbacks(), 0);
    }
    else
        EXPECT_EQ (host.fdCount(), 0u);
    EXPECT_EQ (host.timerCount(), 1u);
    EXPECT_GT (host.timerCallbacks(), 0);

    // Resized as the host's window is dragged: the editor's aspect is kept.
    EXPECT_TRUE (gui->can_resize (host.plugin()));
    clap_gui_resize_hints_t hints {};
    ASSERT_TRUE (gui->get_resize_hints (host.plugin(), &hints));
    EXPECT_TRUE (hints.preserve_aspect_ratio && hints.can_resize_horizontally && hints.can_resize_vertically);
    const auto ratio = (double) hints.aspect_ratio_width / hints.aspect_ratio_height;
    EXPECT_NEAR ((double) width / height, ratio, 0.01);
    uint32_t w = width * 13 / 10, h = height * 8 / 10;
    ASSERT_TRUE (gui->adjust_size (host.plugin(), &w, &h));
    EXPECT_NEAR ((double) w / h, ratio, 0.01);
    uint32_t again = w, againH = h;
    ASSERT_TRUE (gui->adjust_size (host.plugin(), &again, &againH));
    EXPECT_EQ (std::make_pair (again, againH), std::make_pair (w, h)); // an adjusted size stays
    window->resize (w, h);
    ASSERT_TRUE (gui->set_size (host.plugin(), w, h));
    uint32_t reportedW = 0, reportedH = 0;
    ASSERT_TRUE (gui->get_size (host.plugin(), &reportedW, &reportedH));
    EXPECT_EQ (std::make_pair (reportedW, reportedH), std::make_pair (w, h));
    EXPECT_TRUE (host.pumpUntil ([&] { return window->childSize() == std::make_pair ((int) w, (int) h) && window->looksDrawn(); }));
    // The host's own sizes are not asked back.
    EXPECT_TRUE (host.resizeRequests.empty());

    // Any size a host offers while its window is dragged: the answer is asked back unchanged,
    // and the editor set to it reports it exactly (no creeping window, no strip).
    for (uint32_t offered = 420; offered <= 2720; offered += 23)
        for (const auto offeredHeight : { offered * 9 / 16, offered * 5 / 8, offered * 3 / 4 })
        {
            uint32_t aw = offered, ah = offeredHeight;
            ASSERT_TRUE (gui->adjust_size (host.plugin(), &aw, &ah));
            uint32_t bw = aw, bh = ah;
            ASSERT_TRUE (gui->adjust_size (host.plugin(), &bw, &bh));
            ASSERT_EQ (std::make_pair (bw, bh), std::make_pair (aw, ah)) << "offered " << offered << " x " << offeredHeight;
            ASSERT_TRUE (gui->set_size (host.plugin(), aw, ah));
            ASSERT_TRUE (gui->get_size (host.plugin(), &bw, &bh));
            ASSERT_EQ (std::make_pair (bw, bh), std::make_pair (aw, ah)) << "offered " << offered << " x " << offeredHeight;
        }
    ASSERT_TRUE (gui->set_size (host.plugin(), w, h));
    EXPECT_TRUE (host.resizeRequests.empty());

    // Closed while the audio runs: the audio thread goes on, the editor's window goes.
    ASSERT_TRUE (host.activate (48000.0, 256));
    std::vector<float> left (256), right (256);
    float* channels[2] = { left.data(), right.data() };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> closed { false }, stop { false };
    host.onAudioThreadWhile (
        [&] {
            while (! stop.load())
            {
                std::fill (left.begin(), left.end(), 0.25f);
                std::fill (right.begin(), right.end(), -0.25f);
                if (host.process (channels, channels, 256) != CLAP_PROCESS_CONTINUE)
                    ADD_FAILURE() << "process failed";
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        },
        [&] {
            if (! closed.load() && blocks.load() >= 50)
            {
                gui->destroy (host.plugin());
                closed.store (true);
            }
            else if (closed.load() && blocks.load() >= 150)
                stop.store (true);
        });
    gui = nullptr;
    EXPECT_EQ (window->childSize(), std::make_pair (0, 0));
    EXPECT_TRUE (std::isfinite (left[0]));
    host.deactivate();
}

INSTANTIATE_TEST_SUITE_P (Loops, ClapEditorInHost, ::testing::Values (ClapHost::Loop::timersOnly, ClapHost::Loop::timersAndFds),
                          [] (const auto& loopInfo) { return loopInfo.param == ClapHost::Loop::timersOnly ? std::string ("TimersOnly") : std::string ("TimersAndFds"); });

TEST_F (ClapEditorFixture, KnobTurnsReachTheHostAsGesturesWithOrWithoutAudio)
{
    auto& host = open (ClapHost::Loop::timersAndFds);
    const auto knob = layout::attackKnobCentreFor ((int) width, (int) height);
    const auto attackId = clapParameterIds[attack];
    const auto before = valueOf (host, attackId);

    // Nothing playing: the plug-in asks for a flush, and the host's flush takes them.
    dragUp (window->onScreen (knob.x, knob.y), 60);
    ASSERT_TRUE (host.pumpUntil ([&] { return gestureOf (host.flushedEvents, attackId).ends == 1; }));
    const auto flushed = gestureOf (host.flushedEvents, attackId);
    EXPECT_EQ (flushed.begins, 1);
    EXPECT_GT (flushed.values, 0);
    EXPECT_TRUE (flushed.ordered);
    EXPECT_GT (flushed.lastValue, before);
    EXPECT_DOUBLE_EQ (valueOf (host, attackId), flushed.lastValue);
    EXPECT_GT (host.flushRequests.load(), 0);

    // Playing: they come out of process(), on the audio thread.
    ASSERT_TRUE (host.activate (48000.0, 128));
    std::vector<float> left (128), right (128);
    float* channels[2] = { left.data(), right.data() };
    ClapHost::EventList received;
    std::atomic<bool> ended { false }, dragged { false };
    host.onAudioThreadWhile (
        [&] {
            for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30); ! ended.load() && std::chrono::steady_clock::now() < deadline;)
            {
                std::fill (left.begin(), left.end(), 0.0f);
                std::fill (right.begin(), right.end(), 0.0f);
                ClapHost::EventList none;
                host.process (channels, channels, 128, &none, &received);
                ended.store (gestureOf (received, attackId).ends == 1);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        },
        [&] {
            if (! dragged.exchange (true))
                dragUp (window->onScreen (knob.x, knob.y), -40);
        });
    const auto played = gestureOf (received, attackId);
    EXPECT_EQ (played.begins, 1);
    EXPECT_EQ (played.ends, 1);
    EXPECT_GT (played.values, 0);
    EXPECT_TRUE (played.ordered);
    EXPECT_LT (played.lastValue, flushed.lastValue);
    EXPECT_DOUBLE_EQ (valueOf (host, attackId), played.lastValue);
    host.deactivate();

    // Stopped again: the host is asked to flush again.
    dragUp (window->onScreen (knob.x, knob.y), 30);
    ASSERT_TRUE (host.pumpUntil ([&] { return gestureOf (host.flushedEvents, attackId).ends == 2; }));
    EXPECT_GT (gestureOf (host.flushedEvents, attackId).lastValue, played.lastValue);
}

// A knob turned after the host's last process() and before it stops processing: the flush
// asked for then has no effect (a processing host takes events from process()), so it is
// asked for again once the host has stopped, and the turn reaches the host.
TEST_F (ClapEditorFixture, AKnobTurnedAsTheHostStopsStillReachesIt)
{
    auto& host = open (ClapHost::Loop::timersAndFds);
    const auto knob = layout::attackKnobCentreFor ((int) width, (int) height);
    const auto attackId = clapParameterIds[attack];
    ASSERT_TRUE (host.activate (48000.0, 128));
    std::vector<float> left (128, 0.0f), right (128, 0.0f);
    float* channels[2] = { left.data(), right.data() };
    std::atomic<bool> turned { false };
    const auto requestsBefore = host.flushRequests.load();
    host.onAudioThreadWhile (
        [&] {
            host.process (channels, channels, 128);
            while (! turned.load())
                std::this_thread::yield();
        },
        [&] {
            if (turned.load())
                return;
            dragUp (window->onScreen (knob.x, knob.y), 40);
            EXPECT_TRUE (host.pumpUntil ([&] { return host.flushRequests.load() > requestsBefore; })) << "no flush asked for while processing";
            turned.store (true);
        });
    EXPECT_TRUE (host.pumpUntil ([&] { return gestureOf (host.flushedEvents, attackId).ends == 1; })) << "the turn never reached the host";
    EXPECT_GT (host.flushRequests.load(), requestsBefore + 1);
    host.deactivate();
}

// A user preset saved in the editor, and loaded again from its preset menu, changes what the
// host would save without a parameter changing: each time the host is told, so that closing
// the project asks to save it.
TEST_F (ClapEditorFixture, PresetsSavedAndLoadedInTheEditorMarkTheProjectChanged)
{
    // The user's preset folder in a home of the test's own.
    char homeTemplate[] = "/tmp/kravell-clap-home-XXXXXX";
    ASSERT_NE (mkdtemp (homeTemplate), nullptr);
    const std::string home = homeTemplate;
    const auto* previousHome = std::getenv ("HOME");
    const std::string keptHome = previousHome != nullptr ? previousHome : "";
    setenv ("HOME", home.c_str(), 1);
    const auto presetsFolder = home + "/.config/DornelAudio/Kravell/version_" KRAVELL_VERSION "/Presets";

    auto& host = open (ClapHost::Loop::timersAndFds);
    const auto buttons = layout::menuBarButtonsFor ((int) width, (int) height);
    // Return, once the window manager has given the dialog the keyboard (a key sent before
    // would go to the window that had it), while the host's loop services the plug-in.
    const auto answered = [&] (const std::string& title) {
        const auto hasKeyboard = [&] {
            const auto focused = outputOf ("xdotool getwindowfocus 2>/dev/null");
            const auto found = outputOf ("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
            return ! focused.empty() && ("\n" + found + "\n").find ("\n" + focused + "\n") != std::string::npos;
        };
        return host.pumpUntil (hasKeyboard) && typeWhileServiced (host, "xdotool key Return") == 0
               && host.pumpUntil ([&] { return ! windowShows (title); });
    };

    // Save under the name its dialog offers (typing a name straight into it is the editor
    // walk's and the Windows test's); the message that says so, Return.
    const auto marked = host.stateMarkedDirty.load();
    clickAt (window->onScreen (buttons.save.centreX(), buttons.save.centreY()));
    EXPECT_TRUE (answered ("Save Preset"));
    EXPECT_TRUE (answered ("Success"));
    EXPECT_TRUE (host.pumpUntil ([&] { return host.stateMarkedDirty.load() > marked; }));
    const auto presetFile = outputOf ("find '" + presetsFolder + "' -name '*.xml'");
    ASSERT_FALSE (presetFile.empty()) << "no preset saved; files: " << outputOf ("find '" + home + "' -type f");
    ASSERT_EQ (presetFile.find ('\n'), std::string::npos) << presetFile;
    const auto presetName = presetFile.substr (presetsFolder.size() + 1, presetFile.size() - presetsFolder.size() - 5);

    // A knob turned away, then the preset loaded from the menu: the user presets follow the
    // eight factory ones.
    const auto knob = layout::attackKnobCentreFor ((int) width, (int) height);
    dragUp (window->onScreen (knob.x, knob.y), 40);
    const auto afterSave = host.stateMarkedDirty.load();
    clickAt (window->onScreen (buttons.presets.centreX(), buttons.presets.centreY()));
    EXPECT_TRUE (host.pumpUntil ([&] { return windowShows ("menu"); }));
    EXPECT_EQ (typeWhileServiced (host, "xdotool key --delay 60 Down Down Down Down Down Down Down Down Down Right"), 0);
    EXPECT_TRUE (host.pumpUntil ([&] { return outputOf ("xdotool search --onlyvisible --name '^menu$' | wc -l") == "2"; }));
    EXPECT_EQ (typeWhileServiced (host, "xdotool key Return"), 0);
    EXPECT_TRUE (host.pumpUntil ([&] { return host.stateMarkedDirty.load() > afterSave; }));

    // A host's next crawl, in a process of its own, finds the preset under the name the menu
    // gives it; loaded from there it gives the state the editor's load gave.
    const auto run = runCrawl (home, builtClapModule());
    EXPECT_EQ (run.exitStatus, 0) << run.output << run.errors;
    const auto found = std::find_if (run.crawl.presets.begin(), run.crawl.presets.end(), [&] (const auto& preset) { return preset.location == presetFile; });
    if (found != run.crawl.presets.end())
    {
        EXPECT_EQ (found->name, presetName);
        EXPECT_EQ (found->flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
        auto& browsing = loadClap();
        EXPECT_TRUE (browsing.loadPreset (found->locationKind, found->location, found->loadKey));
        EXPECT_EQ (browsing.saveState(), host.saveState());
    }
    else
        ADD_FAILURE() << "the crawl did not find " << presetFile << ":\n" << run.output << run.errors;

    gui->destroy (host.plugin());
    gui = nullptr;
    setenv ("HOME", keptHome.c_str(), 1);
    std::remove (presetFile.c_str());
    runCommand ("rm -rf '" + home + "'");
}

/** Kravell.clap alone in our host, without its editor. */
class ClapPlaying : public ::testing::Test, protected ClapHosts
{
protected:
    void TearDown() override { checkThreads(); }
};

// A host restores states (undo, a project's snapshots) while the plug-in plays: each loads
// whole between two blocks, the audio thread never waits for it, and the last one is what the
// plug-in then holds.
TEST_F (ClapPlaying, StatesLoadWholeWhileItPlays)
{
    auto& host = loadClap();
    std::vector<std::vector<unsigned char>> states;
    for (const auto& [attackValue, modeValue] : { std::pair { -6.0, 0.0 }, std::pair { 9.5, 2.0 } })
    {
        ClapHost::EventList in, out;
        in.add (ClapHost::valueEvent (clapParameterIds[attack], 0, attackValue));
        in.add (ClapHost::valueEvent (clapParameterIds[mode], 0, modeValue));
        params (host).flush (host.plugin(), in.input(), out.output());
        states.push_back (host.saveState (4096));
    }

    ASSERT_TRUE (host.activate (48000.0, 64));
    std::vector<float> left (64), right (64);
    float* channels[2] = { left.data(), right.data() };
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    int loads = 0;
    bool allLoaded = true, finite = true;
    host.onAudioThreadWhile (
        [&] {
            while (! stop.load())
            {
                std::fill (left.begin(), left.end(), 0.5f);
                std::fill (right.begin(), right.end(), -0.5f);
                host.process (channels, channels, 64);
                finite = finite && std::isfinite (left[0]) && std::isfinite (right[63]);
                ++blocks;
            }
        },
        [&] {
            if (loads < 60)
                allLoaded = host.loadState (states[(size_t) (loads++ % 2)], 7) && allLoaded;
            else if (blocks.load() > 100)
                stop.store (true);
        });
    host.deactivate();
    EXPECT_TRUE (allLoaded);
    EXPECT_TRUE (finite);
    EXPECT_EQ (host.saveState (4096), states[1]);
    EXPECT_DOUBLE_EQ (valueOf (host, clapParameterIds[attack]), 9.5);
}
