// What one build of the plug-in must agree on with another (x86-64 and 64-bit ARM): a project
// saved with one opens with the other, and the same audio comes out of both. Every run writes
// its results into its build folder (host-results/); with KRAVELL_OTHER_BUILD_RESULTS naming
// another build's results, the run also holds the bundle to them.

#include "host/BuildResults.h"
#include "host/HostFixture.h"
#include "render/DrumLoop.h"

using namespace buildresults;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int parameterCount = 10;

/** The plug-in's own part of a hosted VST3 instance's state: the framework's hosting keeps
    the component's bytes in base64 inside its own XML, and the plug-in writes its XML in
    the framework's binary form. */
std::unique_ptr<juce::XmlElement> pluginXml (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
        return nullptr;
    juce::MemoryBlock component;
    if (! component.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText()))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

/** What a user sees of a restored project: every parameter as the host shows it (text and
    value), the preset's name, whether it is a user preset and whether it was edited. */
juce::String projectSummary (juce::AudioPluginInstance& plugin)
{
    juce::StringArray lines;
    const auto xml = pluginXml (plugin);
    if (xml == nullptr)
        return "(no plug-in state)";
    lines.add ("preset name: " + xml->getStringAttribute ("uiCurrentPresetName", "(none)"));
    lines.add ("user preset: " + juce::String (xml->getBoolAttribute ("uiCurrentPresetIsUser") ? "yes" : "no"));
    lines.add ("edited: " + juce::String (xml->getBoolAttribute ("uiCurrentPresetModified") ? "yes" : "no"));
    for (int i = 0; i < parameterCount; ++i)
    {
        const auto* parameter = plugin.getParameters()[i];
        lines.add (parameter->getName (100) + ": " + parameter->getCurrentValueAsText() + " (" + juce::String (parameter->getValue(), 7) + ")");
    }
    return lines.joinIntoString ("\n") + "\n";
}

void processSilence (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
}

/** The parameter moves of the automated render: at the start of a block, a parameter (by
    index) to a normalised value. */
struct AutomationPoint
{
    int block, parameter;
    float value;
};

const AutomationPoint automation[] = {
    { 88, 2, 0.85f },  // attack up, just before the second beat's kick
    { 140, 3, 0.20f }, // sustain down
    { 190, 1, 0.5f },  // mode: the middle choice
    { 240, 6, 0.9f },  // punch
    { 290, 5, 0.0f },  // focus: lows
    { 340, 8, 0.55f }, // mix
    { 420, 9, 0.3f },  // output
    { 470, 0, 0.0f },  // switched off
    { 520, 0, 1.0f },  // and on again
};

/** The demo loop through the bundle in blocks of 256, with the parameters moved by the host
    at the given block starts (none when automated is false). */
juce::AudioBuffer<float> renderDemoLoop (juce::AudioPluginInstance& plugin, bool automated)
{
    auto audio = makeDrumLoop (sampleRate, 8.0);
    plugin.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;
    const auto blocks = audio.getNumSamples() / blockSize;
    for (int block = 0; block < blocks; ++block)
    {
        if (automated)
            for (const auto& point : automation)
                if (point.block == block)
                    plugin.getParameters()[point.parameter]->setValueNotifyingHost (point.value);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, block * blockSize, blockSize);
        plugin.processBlock (view, midi);
    }
    plugin.releaseResources();
    audio.setSize (2, blocks * blockSize, true);
    return audio;
}

} // namespace

// A project as a user leaves it: a factory preset chosen in the host's preset browser (its
// VST3 preset file), then two controls moved by the host.
TEST_F (HostFixture, ProjectWithAnEditedFactoryPresetReopensOnEveryBuild)
{
    auto saving = load (sampleRate, blockSize);
    ASSERT_NE (saving, nullptr);
    saving->prepareToPlay (sampleRate, blockSize);
    juce::MemoryBlock preset;
    const juce::File presetFile (juce::String (buildPaths::vst3PresetsFolder) + "/Snare Snap.vstpreset");
    ASSERT_TRUE (presetFile.loadFileAsData (preset)) << presetFile.getFullPathName();
    struct PresetLoader final : juce::ExtensionsVisitor
    {
        explicit PresetLoader (const juce::MemoryBlock& bytes) : file (bytes) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (file); }
        const juce::MemoryBlock& file;
        bool loaded = false;
    } loader (preset);
    saving->getExtensions (loader);
    ASSERT_TRUE (loader.loaded) << "the host's preset browser could not load " << presetFile.getFullPathName();
    processSilence (*saving);
    saving->getParameters()[2]->setValueNotifyingHost (0.8f);
    saving->getParameters()[8]->setValueNotifyingHost (0.35f);
    processSilence (*saving);
    saving->releaseResources();

    juce::MemoryBlock project;
    saving->getStateInformation (project);
    const auto summary = projectSummary (*saving);
    EXPECT_TRUE (summary.startsWith ("preset name: Snare Snap\nuser preset: no\nedited: yes\n")) << summary;
    ASSERT_TRUE (ownResults().getChildFile ("project.state").replaceWithData (project.getData(), project.getSize()));
    ASSERT_TRUE (ownResults().getChildFile ("project.txt").replaceWithText (summary, false, false, "\n"));

    auto reopened = load (sampleRate, blockSize);
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_EQ (projectSummary (*reopened), summary) << "reopened by the build that saved it";

    if (const auto other = otherBuildResults())
    {
        juce::MemoryBlock otherProject;
        ASSERT_TRUE (other->getChildFile ("project.state").loadFileAsData (otherProject)) << other->getFullPathName();
        const auto otherSummary = other->getChildFile ("project.txt").loadFileAsString();
        auto fromOther = load (sampleRate, blockSize);
        ASSERT_NE (fromOther, nullptr);
        fromOther->setStateInformation (otherProject.getData(), (int) otherProject.getSize());
        EXPECT_EQ (projectSummary (*fromOther), otherSummary) << "the project saved by the build in " << other->getFullPathName();
        EXPECT_EQ (otherSummary, summary) << "both builds make the same project of the same steps";
        std::cout << "restored the project saved by the build in " << other->getFullPathName() << ": "
                  << otherSummary.replace ("\n", "; ") << std::endl;
    }
}

// The demo loop with the host moving parameters during playback: the moves take effect at the
// block they are sent with, not before, and every build renders the same audio.
TEST_F (HostFixture, DemoLoopWithAutomationRendersAlikeOnEveryBuild)
{
    auto plugin = load (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    const auto automated = renderDemoLoop (*plugin, true);
    auto still = load (sampleRate, blockSize);
    ASSERT_NE (still, nullptr);
    const auto held = renderDemoLoop (*still, false);
    const auto dry = makeDrumLoop (sampleRate, 8.0);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < automated.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (automated.getSample (channel, i))) << "channel " << channel << " sample " << i;
    const auto firstMove = automation[0].block * blockSize;
    EXPECT_EQ (largestDifference (automated, held, 0, firstMove), 0.0f) << "nothing moves before the first automation point";
    EXPECT_GT (largestDifference (automated, held, firstMove, firstMove + blockSize * 20), 1.0e-3f) << "the first move is heard at once";
    EXPECT_GT (largestDifference (held, dry, 0, held.getNumSamples()), 0.01f) << "the defaults audibly shape the loop";

    writeFloats (automated, ownResults().getChildFile ("demo-loop-automated.f32"));

    if (const auto other = otherBuildResults())
    {
        const auto reference = readFloats (other->getChildFile ("demo-loop-automated.f32"));
        ASSERT_EQ (reference.getNumSamples(), automated.getNumSamples()) << other->getFullPathName();
        const auto peak = std::max (reference.getMagnitude (0, 0, reference.getNumSamples()), reference.getMagnitude (1, 0, reference.getNumSamples()));
        ASSERT_GT (peak, 0.1f);
        const auto relative = largestDifference (automated, reference) / peak;
        std::cout << "the automated demo loop against the render of the build in " << other->getFullPathName()
                  << ": largest difference " << juce::String (relative, 9, true) << " of the peak over "
                  << automated.getNumSamples() << " stereo frames" << std::endl;
        EXPECT_LE (relative, 1.0e-5f);
    }
}
