// Kravell.clap of the Windows build under Wine, in our CLAP host as CLAP hosts load it: what
// it declares, the demo loop against the Linux build and the Windows VST3, state moving
// between the two formats, and its editor at the display's scale beside the VST3's.

#include "HostWindow.h"
#include "VstHost.h"
#include "WavFile.h"

#include "claphost/ClapHost.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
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
