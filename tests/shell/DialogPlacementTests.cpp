#include "shell/ShellFixture.h"

// Xlib last: its macros (KeyPress, None) would clash with the framework's names.
#include "support/WindowCapture.h"

#include <memory>

TEST_F (ShellFixture, DialogsFitTheEditor)
{
    // The X server's own view of where a dialog shows, through a connection of our own.
    std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
    ASSERT_NE (display, nullptr);

    for (auto [w, h] : { std::pair { 1256, 780 }, std::pair { 500, 311 }, std::pair { 300, 150 } })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        window.setSize (w, h);
        bar.showSavePresetDialog();
        auto* dialog = currentDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_NE (dialog->getPeer(), nullptr);
        const auto handle = (Window) (juce::pointer_sized_uint) dialog->getPeer()->getNativeHandle();

        // Once the window manager has framed and placed the dialog, the framework must know where
        // it shows: a position or size read while the window manager did so (its frame not yet
        // moved, the dialog's layout steps not all carried out) would stick, and the framework
        // would send it back, moving or shrinking the dialog.
        juce::Rectangle<int> shown;
        EXPECT_TRUE (pumpMessagesUntil ([&]
                                        {
                                            int x = 0, y = 0, width = 0, height = 0;
                                            if (! windowcapture::boundsOnScreen (display.get(), handle, x, y, width, height))
                                                return false;
                                            shown = { x, y, width, height };
                                            return dialog->getBounds() == shown;
                                        },
                                        5000))
            << "shown at " << shown.toString() << ", held at " << dialog->getBounds().toString();

        EXPECT_LE (shown.getWidth(), w);
        EXPECT_LE (shown.getHeight(), h);
        EXPECT_EQ (shown.getHeight() >= 175, h >= 175);
        EXPECT_EQ (shown.getCentre(), window.getScreenBounds().getCentre());
        press ("Cancel");
    }
}
