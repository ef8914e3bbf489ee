#include "gui/shell/PluginEditor.h"

KravellAudioProcessorEditor::KravellAudioProcessorEditor (KravellAudioProcessor& processorToEdit) :
    juce::AudioProcessorEditor (processorToEdit),
    kravellProcessor (processorToEdit),
    panel (processorToEdit)
{
    // The caption shows the current preset before the bar's own timer first fires.
    menuBar.setPresettable (&kravellProcessor);
    menuBar.updatePresetButtonText();

    addAndMakeVisible (panel);
    addAndMakeVisible (menuBar);

    // Not on screen yet: the framework picks the display for an empty rectangle at the origin.
    const auto sizing = EditorSizing::forUsableArea (EditorSizing::usableAreaFor (getScreenBounds()));
    // The opening size before the limits, which hold the current size to them: the editor never
    // passes through its minimum on the way, so no host is ever handed a size it did not mean.
    setSize (sizing.width, sizing.height);
    setResizeLimits (sizing.minWidth, sizing.minHeight, sizing.maxWidth, sizing.maxHeight);
    getConstrainer()->setFixedAspectRatio (sizing.aspectRatio);
}

KravellAudioProcessorEditor::~KravellAudioProcessorEditor()
{
    stopTimer();
    menuBar.setPresettable (nullptr);
}

void KravellAudioProcessorEditor::paint (juce::Graphics&)
{
    // The menu bar and the panel cover the whole editor.
}

void KravellAudioProcessorEditor::resized()
{
    const auto barHeight = (int) std::round ((float) getHeight() * menuBarHeightFraction);
    menuBar.setBounds (0, 0, getWidth(), barHeight);
    panel.setBounds (0, barHeight, getWidth(), getHeight() - barHeight);

    if (isEarlyLayout())
    {
        // Asked from the message loop, not from inside the host's own layout call.
        askForOpeningSize = true;
        startTimer (shownCheckMs);
    }
    else if (isEchoOfAStaleSize())
    {
        echoCheckAt = juce::jmax (1u, juce::Time::getMillisecondCounter() + settleMs); // once the window has settled
        startTimer (shownCheckMs);
    }
}

void KravellAudioProcessorEditor::parentHierarchyChanged()
{
    if (placedOnScreenAt == 0 && getPeer() != nullptr)
    {
        placedOnScreenAt = juce::jmax (1u, juce::Time::getMillisecondCounter());
        openingBounds = getLocalBounds();
        startTimer (shownCheckMs); // until it has been shown whole
    }
}

bool KravellAudioProcessorEditor::isOpening() const
{
    return placedOnScreenAt != 0 && ! openingSizeAskedBack && juce::Time::getMillisecondCounter() - placedOnScreenAt < openingPeriodMs;
}

bool KravellAudioProcessorEditor::isAtMinimum()
{
    // A size the host could only have been given by clamping a request below it.
    const auto* limits = getConstrainer();
    return limits != nullptr && getWidth() <= limits->getMinimumWidth() + 1 && getWidth() < openingBounds.getWidth();
}

bool KravellAudioProcessorEditor::isEchoOfAStaleSize()
{
    // Follows the sizes given while opening: the minimum, the opening size, the minimum again.
    if (! isOpening())
        return false;

    if (getLocalBounds() == openingBounds)
        openingSizeGivenBack = squeezedAfterOpening;
    else if (isAtMinimum())
    {
        if (openingSizeGivenBack)
            return true;
        squeezedAfterOpening = true;
    }
    return false;
}

bool KravellAudioProcessorEditor::isEarlyLayout()
{
    auto* peer = getPeer();
    // A host whose window cannot take the opening size (one that answers a request with its
    // own size again) is asked a few times, not for ever.
    if (shownWhole || placedOnScreenAt == 0 || peer == nullptr || earlyLayoutAsks >= maxEarlyLayoutAsks || ! isAtMinimum())
        return false;
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (this);
    return hostWindow.isTopLevelSmallerThan (peer->getNativeHandle(),
                                             juce::roundToInt ((float) openingBounds.getWidth() * scale),
                                             juce::roundToInt ((float) openingBounds.getHeight() * scale));
}

void KravellAudioProcessorEditor::timerCallback()
{
    // The framework's wrapper passes a new size on to the host's window (resizeView).
    if (askForOpeningSize)
    {
        askForOpeningSize = false;
        if (isAtMinimum())
        {
            ++earlyLayoutAsks;
            setSize (openingBounds.getWidth(), openingBounds.getHeight());
        }
    }

    if (echoCheckAt != 0 && juce::Time::getMillisecondCounter() >= echoCheckAt)
    {
        echoCheckAt = 0;
        if (isOpening() && isAtMinimum())
        {
            openingSizeAskedBack = true;
            setSize (openingBounds.getWidth(), openingBounds.getHeight());
        }
    }

    if (! shownWhole)
        if (auto* peer = getPeer())
            shownWhole = hostWindow.isShownWhole (peer->getNativeHandle());

    if (shownWhole && echoCheckAt == 0 && ! askForOpeningSize)
        stopTimer();
}
