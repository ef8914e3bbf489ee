// Opens Kravell's editor once, in this fresh process, as a host built on the framework's own
// hosting classes shows a plug-in (VST3PluginFormat; the editor as the content of a resizable
// DocumentWindow with the native title bar, as the framework's AudioPluginHost and JUCE-based
// DAWs do), and prints what became of its size once the opening has settled:
//
//   FrameworkHostProbe BUNDLE [SETTLE_MS]
//       "editor T W H" and "window T W H" each time the editor in the host or the host's window
//       changes size, T milliseconds after the window was shown; then, SETTLE_MS (default
//       3000) after it was shown, "final W H" (the editor's size in the host) and "shown W H"
//       (the host window's size as its peer has it).

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/MessagePump.h"
#include "common/XErrors.h"

#include <cstdio>
#include <memory>

namespace
{
/** Prints every size the hosted editor and the host's window take, with the time since the
    window was shown. */
struct SizeLog final : juce::ComponentListener
{
    juce::uint32 shownAt = juce::Time::getMillisecondCounter();
    juce::Component* window = nullptr;

    void componentMovedOrResized (juce::Component& component, bool, bool wasResized) override
    {
        if (wasResized)
            std::printf ("%s %u %d %d\n", &component == window ? "window" : "editor",
                         juce::Time::getMillisecondCounter() - shownAt, component.getWidth(), component.getHeight());
    }
};
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: FrameworkHostProbe BUNDLE [SETTLE_MS]\n");
        return 2;
    }
    const auto settleMs = argc > 2 ? juce::String (argv[2]).getIntValue() : 3000;
    std::setvbuf (stdout, nullptr, _IOLBF, 0);

    juce::ScopedJuceInitialiser_GUI framework;
    keepXErrorsNonFatal();
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, argv[1]);
    if (types.size() != 1)
    {
        std::fprintf (stderr, "no single plug-in class in %s\n", argv[1]);
        return 1;
    }
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    if (instance == nullptr)
    {
        std::fprintf (stderr, "could not load the bundle: %s\n", error.toRawUTF8());
        return 1;
    }

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        if (editor == nullptr)
            return 1;

        SizeLog log;
        juce::DocumentWindow window ("Kravell", juce::Colours::black, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setResizable (editor->isResizable(), false);
        log.window = &window;
        editor->addComponentListener (&log);
        window.addComponentListener (&log);
        window.setVisible (true);
        log.shownAt = juce::Time::getMillisecondCounter();
        pumpMessages (settleMs);

        std::printf ("final %d %d\n", editor->getWidth(), editor->getHeight());
        if (auto* peer = window.getPeer())
            std::printf ("shown %d %d\n", peer->getBounds().getWidth(), peer->getBounds().getHeight());
        editor->removeComponentListener (&log);
        window.removeComponentListener (&log);
        window.clearContentComponent();
    }

    // What the module's wrapper posted while the editor closed is delivered before it goes.
    pumpMessages (50);
    instance.reset();
    return 0;
}
