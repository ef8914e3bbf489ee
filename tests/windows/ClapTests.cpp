// Kravell.clap of the Windows build under Wine, in our CLAP host as CLAP hosts load it: what
// it declares, the demo loop against the Linux build and the Windows VST3, state moving
// between the two formats, and its editor at the display's scale beside the VST3's.

#include "EditorLayout.h"
#include "HostWindow.h"
#include "VstHost.h"
#include "WavFile.h"

#include "claphost/ClapHost.h"

#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <gtest/gtest.h>
#include <sstream>

using namespace host;

namespace
{
constexpr uint32_t clapBlockSize = 512;

std::string clapPath()
{
    const auto path = environment ("KRAVELL_CLAP");
    if (path.empty())
        throw std::runtime_error ("KRAVELL_CLAP is not set");
    return path;
}

std::unique_ptr<ClapHost> loadClap()
{
    auto host = std::make_unique<ClapHost> (clapPath());
    if (! host->error().empty())
        throw std::runtime_error ("cannot load " + clapPath() + ": " + host->error());
    return host;
}

const clap_plugin_params_t& params (ClapHost& host) { return *host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS); }

std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

/** "attack=8 mode=Tight ..." set through the host's flush, each value read from its text as
    a host's automation lane would take it. */
void applySettings (ClapHost& host, const std::string& settings)
{
    ClapHost::EventList in, out;
    std::istringstream words (settings);
    for (std::string word; words >> word;)
    {
        const auto name = lowerCase (word.substr (0, word.find ('=')));
        const auto text = word.substr (word.find ('=') + 1);
        bool found = false;
        for (uint32_t i = 0; i < params (host).count (host.plugin()); ++i)
        {
            clap_param_info_t info {};
            params (host).get_info (host.plugin(), i, &info);
            double value = 0.0;
            if (lowerCase (info.name) == name && params (host).text_to_value (host.plugin(), info.id, text.c_str(), &value))
            {
                in.add (ClapHost::valueEvent (info.id, 0, value));
                found = true;
            }
        }
        if (! found)
            throw std::runtime_error ("no parameter takes " + word);
    }
    params (host).flush (host.plugin(), in.input(), out.output());
}

/** The input through the CLAP on the host's audio thread, in blocks, into separate output channels. */
Audio renderClap (ClapHost& host, const Audio& input, double sampleRate)
{
    Audio output (2, std::vector<float> (input[0].size()));
    EXPECT_TRUE (host.activate (sampleRate, clapBlockSize));
    host.onAudioThread ([&] {
        for (size_t start = 0; start < input[0].size(); start += clapBlockSize)
        {
            const auto frames = (uint32_t) std::min<size_t> (clapBlockSize, input[0].size() - start);
            const float* in[2] = { input[0].data() + start, input[1].data() + start };
            float* out[2] = { output[0].data() + start, output[1].data() + start };
            EXPECT_EQ (host.process (const_cast<float* const*> (in), out, frames), CLAP_PROCESS_CONTINUE);
        }
    });
    host.deactivate();
    return output;
}

double largestDifference (const Audio& a, const Audio& b)
{
    double largest = 0.0;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            largest = std::max (largest, std::abs ((double) a[c][i] - (double) b[c][i]));
    return largest;
}

/** The processor's own bytes at the start of a VST3 component state (magic, length, text and
    its final zero); the framework's wrapper may add private data after them. */
std::vector<unsigned char> processorPart (const std::vector<char>& component)
{
    uint32_t length = 0;
    if (component.size() >= 8)
        std::memcpy (&length, component.data() + 4, 4);
    const auto end = std::min<size_t> (component.size(), 8 + (size_t) length + 1);
    return { component.begin(), component.begin() + (std::ptrdiff_t) end };
}
} // namespace

TEST (Clap, DescribesItselfAndTheVst3sTenParameters)
{
    auto clap = loadClap();
    const auto& descriptor = *clap->plugin()->desc;
    EXPECT_STREQ (descriptor.id, "audio.dornel.kravell");
    EXPECT_STREQ (descriptor.name, "Kravell");
    EXPECT_STREQ (descriptor.vendor, "Dornel Audio");
    EXPECT_STREQ (descriptor.version, KRAVELL_VERSION);

    Plugin vst3;
    ASSERT_EQ (params (*clap).count (clap->plugin()), 10u);
    for (uint32_t i = 0; i < 10; ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params (*clap).get_info (clap->plugin(), i, &info));
        ParameterInfo reference {};
        ASSERT_EQ (vst3.controller().getParameterInfo ((int32) i, reference), kResultOk);
        EXPECT_EQ (info.id, reference.id) << i;
        EXPECT_EQ (std::string (info.name), toUtf8 (reference.title)) << i;
    }
}

TEST (Clap, DemoLoopMatchesTheLinuxBuildAndTheVst3)
{
    const auto input = readWav (environment ("KRAVELL_DEMO_LOOP"));
    const auto linux = readWav (environment ("KRAVELL_LINUX_RENDER"));
    const auto settings = environment ("KRAVELL_RENDER_SETTINGS");
    ASSERT_FALSE (settings.empty());

    auto clap = loadClap();
    applySettings (*clap, settings);
    const auto output = renderClap (*clap, input.channels, input.sampleRate);

    Plugin vst3;
    std::istringstream words (settings);
    std::vector<std::string> list;
    for (std::string word; words >> word;)
        list.push_back (word);
    vst3.applySettings (list);
    vst3.prepare (SpeakerArr::kStereo, input.sampleRate, (int32) clapBlockSize, kOffline);
    const auto vst3Output = vst3.processAll (input.channels, (int32) clapBlockSize);

    const auto fromLinux = largestDifference (output, linux.channels);
    const auto fromVst3 = largestDifference (output, vst3Output);
    std::printf ("[ windows ] demo loop through the CLAP: largest difference from the Linux build %.3g, from the Windows VST3 %.3g\n", fromLinux, fromVst3);
    EXPECT_LE (fromLinux, 1e-5);
    EXPECT_EQ (fromVst3, 0.0);
    EXPECT_GT (largestDifference (output, input.channels), 0.05);
}

TEST (Clap, StateMovesBetweenTheVst3AndTheClap)
{
    Plugin vst3;
    vst3.applySettings ({ "mode=Smooth", "attack=-4.5", "mix=63", "output=2" });
    const auto fromVst3 = processorPart (vst3.componentState());

    auto clap = loadClap();
    ASSERT_TRUE (clap->loadState (fromVst3));
    EXPECT_EQ (clap->saveState (1), fromVst3);

    applySettings (*clap, "focus=Low sustain=7");
    const auto fromClap = clap->saveState();
    Plugin other;
    ASSERT_EQ (other.setComponentState (std::vector<char> (fromClap.begin(), fromClap.end())), kResultOk);
    EXPECT_EQ (processorPart (other.componentState()), fromClap);
}

/** Whether the host tells the plug-in the display's scale (set_scale, the VST3's content scale)
    or leaves it to find it. */
class ClapEditor : public ::testing::TestWithParam<bool>
{
};

TEST_P (ClapEditor, OpensAtTheVst3sSizeForTheDisplayScale)
{
    const auto scale = displayScale();
    const auto announces = GetParam();
    parkPointer();

    // The VST3's editor in a host that does the same: the size to match.
    Plugin vst3;
    SIZE vst3Size {};
    {
        EditorWindow reference (vst3.controller(), { true, announces ? scale : 0.0 });
        ASSERT_TRUE (reference.attachedOk());
        ASSERT_TRUE (waitUntilDrawn (reference.window()));
        vst3Size = clientSize (reference.pluginWindow());
        reference.close();
    }

    auto clap = loadClap();
    const auto* gui = clap->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (clap->plugin(), CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE (gui->is_api_supported (clap->plugin(), CLAP_WINDOW_API_WIN32, true));
    ASSERT_TRUE (gui->create (clap->plugin(), CLAP_WINDOW_API_WIN32, false));
    if (announces)
    {
        EXPECT_TRUE (gui->set_scale (clap->plugin(), scale));
    }
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (clap->plugin(), &width, &height));

    // The host's window, its client area the size asked.
    RECT frame { 0, 0, (LONG) width, (LONG) height };
    AdjustWindowRectEx (&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    auto* window = CreateWindowExW (0, L"STATIC", L"Kravell CLAP", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
    ASSERT_NE (window, nullptr);
    clap_window_t parent { CLAP_WINDOW_API_WIN32, {} };
    parent.win32 = window;
    ASSERT_TRUE (gui->set_parent (clap->plugin(), &parent));
    ASSERT_TRUE (gui->show (clap->plugin()));
    auto* pluginWindow = GetWindow (window, GW_CHILD);
    ASSERT_NE (pluginWindow, nullptr);
    ASSERT_TRUE (waitUntilDrawn (pluginWindow)) << "the editor was not drawn";

    const auto own = clientSize (pluginWindow);
    std::printf ("[ scale %d %% ] host %s: CLAP editor %u x %u (window %ld x %ld), VST3 editor %ld x %ld\n",
                 (int) std::lround (scale * 100.0), announces ? "announces the scale" : "leaves the plug-in to find it", width, height, own.cx, own.cy, vst3Size.cx, vst3Size.cy);
    EXPECT_EQ (own.cx, (LONG) width);
    EXPECT_EQ (own.cy, (LONG) height);
    EXPECT_NEAR ((double) width, (double) vst3Size.cx, 2.0);
    EXPECT_NEAR ((double) height, (double) vst3Size.cy, 2.0);

    gui->destroy (clap->plugin());
    DestroyWindow (window);
    pumpPending();
}

INSTANTIATE_TEST_SUITE_P (Hosts, ClapEditor, ::testing::Bool(), [] (const auto& hostInfo) { return std::string (hostInfo.param ? "Announced" : "Found"); });

// A narrow string literal as a wide one.
#define KRAVELL_CLAP_WIDEN(text) L##text
#define KRAVELL_CLAP_WIDE(text) KRAVELL_CLAP_WIDEN (text)

namespace
{
/** Kravell.clap's editor in a host window of ours, its client area the size the editor gives;
    a host that announces the display's scale gives it before asking the size. */
struct ClapEditorWindow
{
    explicit ClapEditorWindow (ClapHost& hostIn, double announcedScale = 0.0) : host (hostIn)
    {
        gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        if (gui == nullptr || ! gui->create (host.plugin(), CLAP_WINDOW_API_WIN32, false))
            throw std::runtime_error ("no CLAP editor");
        if (announcedScale > 0.0 && ! gui->set_scale (host.plugin(), announcedScale))
            throw std::runtime_error ("set_scale refused");
        uint32_t width = 0, height = 0;
        if (! gui->get_size (host.plugin(), &width, &height))
            throw std::runtime_error ("no editor size");
        RECT frame { 0, 0, (LONG) width, (LONG) height };
        AdjustWindowRectEx (&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
        window = CreateWindowExW (0, L"STATIC", L"Kravell CLAP", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
        clap_window_t parent { CLAP_WINDOW_API_WIN32, {} };
        parent.win32 = window;
        if (window == nullptr || ! gui->set_parent (host.plugin(), &parent) || ! gui->show (host.plugin()))
            throw std::runtime_error ("the editor did not go into the host's window");
        pluginWindow = GetWindow (window, GW_CHILD);
        if (pluginWindow == nullptr || ! waitUntilDrawn (pluginWindow))
            throw std::runtime_error ("the editor was not drawn");
    }

    ~ClapEditorWindow()
    {
        gui->destroy (host.plugin());
        DestroyWindow (window);
        pumpPending();
    }

    std::pair<uint32_t, uint32_t> size() const
    {
        uint32_t width = 0, height = 0;
        gui->get_size (host.plugin(), &width, &height);
        return { width, height };
    }

    /** The host's window made to hold the editor at this size, as a host does when it accepts
        a resize request. */
    void resizeClientTo (uint32_t width, uint32_t height)
    {
        RECT frame { 0, 0, (LONG) width, (LONG) height };
        AdjustWindowRectEx (&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
        SetWindowPos (window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    ClapHost& host;
    const clap_plugin_gui_t* gui = nullptr;
    HWND window = nullptr, pluginWindow = nullptr;
};
} // namespace

// At the display's scale: any size a host offers while its window is dragged is answered with
// a size that is answered unchanged when asked again and that the editor then reports exactly.
// A scale that changes while the editor is open (the window moved to another screen) asks the
// host to resize; a host that refuses keeps the editor fitting its window, one that accepts
// gets the size it was asked for, the editor's window exactly that size.
TEST_P (ClapEditor, SizesHoldAndALateScaleAsksTheHost)
{
    const auto scale = displayScale();
    parkPointer();
    auto clap = loadClap();
    ClapEditorWindow editor (*clap, GetParam() ? scale : 0.0);
    const auto& gui = *editor.gui;
    const auto opened = editor.size();

    for (uint32_t offered = 420; offered <= 2720; offered += 31)
        for (const auto offeredHeight : { offered * 9 / 16, offered * 2 / 3 })
        {
            uint32_t aw = offered, ah = offeredHeight;
            ASSERT_TRUE (gui.adjust_size (clap->plugin(), &aw, &ah));
            uint32_t bw = aw, bh = ah;
            ASSERT_TRUE (gui.adjust_size (clap->plugin(), &bw, &bh));
            ASSERT_EQ (std::make_pair (bw, bh), std::make_pair (aw, ah)) << "offered " << offered << " x " << offeredHeight << " at " << scale;
            ASSERT_TRUE (gui.set_size (clap->plugin(), aw, ah));
            ASSERT_EQ (editor.size(), std::make_pair (aw, ah)) << "offered " << offered << " x " << offeredHeight << " at " << scale
                                                               << "; its window " << clientSize (editor.pluginWindow).cx << " x " << clientSize (editor.pluginWindow).cy;
        }
    ASSERT_TRUE (gui.set_size (clap->plugin(), opened.first, opened.second));
    ASSERT_EQ (editor.size(), opened);

    const auto other = scale >= 1.5 ? 1.25 : 2.0;
    const auto requests = clap->resizeRequests.size();
    clap->onResizeRequest = [] (uint32_t, uint32_t) { return false; };
    ASSERT_TRUE (gui.set_scale (clap->plugin(), other));
    ASSERT_EQ (clap->resizeRequests.size(), requests + 1) << "no request for the new scale";
    const auto asked = clap->resizeRequests.back();
    EXPECT_NEAR ((double) asked.first, opened.first * other / scale, 2.0 * other);
    uint32_t kept = opened.first, keptHeight = opened.second;
    ASSERT_TRUE (gui.adjust_size (clap->plugin(), &kept, &keptHeight));
    EXPECT_EQ (editor.size(), std::make_pair (kept, keptHeight)) << "refused, the editor must fit the host's window";

    clap->onResizeRequest = [&editor] (uint32_t width, uint32_t height) {
        editor.resizeClientTo (width, height);
        return true;
    };
    ASSERT_TRUE (gui.set_scale (clap->plugin(), (scale + other) / 2.0));
    ASSERT_EQ (clap->resizeRequests.size(), requests + 2) << "no request for another scale";
    EXPECT_EQ (editor.size(), clap->resizeRequests.back());
    pumpPending();
    EXPECT_EQ (clientSize (editor.pluginWindow).cx, (LONG) editor.size().first);
    std::printf ("[ scale %d %% ] CLAP sizes: opened %u x %u; at %.2f asked %u x %u, refused: %u x %u\n", (int) std::lround (scale * 100.0),
                 opened.first, opened.second, other, asked.first, asked.second, kept, keptHeight);
}

// A host whose message loop takes keys for itself (space to play, letters for its tools) never
// lets them reach a plug-in window, unless the plug-in's keyboard hooks took them first, as the
// framework's VST3 wrapper has them: a preset name with spaces typed into Save is saved.
TEST (ClapEditorKeys, ReachSaveInAHostThatTakesKeysForItself)
{
    wchar_t appData[MAX_PATH] = {};
    ASSERT_TRUE (SUCCEEDED (SHGetFolderPathW (nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)));
    const auto presetFile = std::wstring (appData) + L"\\DornelAudio\\Kravell\\version_" + std::wstring (KRAVELL_CLAP_WIDE (KRAVELL_VERSION)) + L"\\Presets\\Host Took Keys.xml";
    DeleteFileW (presetFile.c_str());

    parkPointer();
    auto clap = loadClap();
    ClapEditorWindow editor (*clap);
    const auto size = clientSize (editor.pluginWindow);
    const auto marked = clap->stateMarkedDirty.load();
    clickAt (editor.pluginWindow, centreOf (menuBarButtonsFor (size.cx, size.cy).save));
    HWND dialog = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (dialog = findThreadWindow (L"Save Preset")) != nullptr; }, patience)) << "the Save button opened no dialog";
    ASSERT_TRUE (pumpUntil ([&] { return showsContent (dialog) && textFieldHasKeyboard (dialog); }, patience));

    // The host's loop: keys for the host are taken before the window they were sent to sees them.
    int taken = 0;
    for (const auto character : std::wstring (L"Host Took Keys"))
    {
        PostMessageW (dialog, WM_CHAR, (WPARAM) character, 1);
        MSG message {};
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            const auto key = (wchar_t) message.wParam;
            if ((message.message == WM_CHAR || message.message == WM_KEYDOWN) && (key == L' ' || std::iswalpha (key)))
            {
                ++taken;
                continue;
            }
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
    }
    pressKey (dialog, VK_RETURN);
    EXPECT_TRUE (pumpUntil ([&] { return GetFileAttributesW (presetFile.c_str()) != INVALID_FILE_ATTRIBUTES; }, patience))
        << "the typed name was not saved (" << taken << " keys taken by the host)";
    EXPECT_EQ (taken, 0);
    if (auto* success = findThreadWindow (L"Success"))
        pressKey (success, VK_RETURN);
    EXPECT_TRUE (pumpUntil ([&] { return findThreadWindow (L"Success") == nullptr; }, patience));
    EXPECT_GT (clap->stateMarkedDirty.load(), marked) << "the host was not told the project changed";
    DeleteFileW (presetFile.c_str());
}
