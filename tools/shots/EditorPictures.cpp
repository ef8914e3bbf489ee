/*
 * Takes pictures of live components: compositeOver draws a component with every other visible
 * desktop window, such as popup menus and dialogs, laid over it at its screen offset.
 * settledSnapshot keeps pumping messages and retaking snapshots until two in a row have samePixels
 * or a timeout passes. writePng saves the result to a file.
 */
#include "shots/EditorPictures.h"

#include "common/MessagePump.h"

namespace editorpictures
{
juce::Image compositeOver (juce::Component& component)
{
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    juce::Graphics g (image);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        // Skips the component's own window, which is already drawn, and hidden windows; the rest
        // are drawn in desktop order.
        if (window == component.getTopLevelComponent() || ! window->isVisible())
            continue;
        const auto offset = window->getScreenPosition() - component.getScreenPosition();
        g.drawImageAt (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), offset.x, offset.y);
    }
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width; ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;
    return true;
}

juce::Image settledSnapshot (juce::Component& component, juce::Rectangle<int> area, int minimumMs, int timeoutMs, float scale)
{
    // The timeout is checked only after a comparison, so the last round can run past it by one
    // pump and one snapshot.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    pumpMessages (minimumMs);
    auto previous = component.createComponentSnapshot (area, true, scale);
    for (;;)
    {
        pumpMessages (minimumMs);
        auto now = component.createComponentSnapshot (area, true, scale);
        if (samePixels (previous, now) || juce::Time::getMillisecondCounter() > end)
            return now;
        previous = now;
    }
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // The file is deleted first, because FileOutputStream writes after an existing file's
    // contents.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace editorpictures
