/*
 * Checks that the editor takes its size from the screen, splits itself between menu bar and panel
 * by ratio, and holds a host's resize to a 1.61 aspect ratio and its size limits. It then shows
 * the editor in a real window, opens the preset menu and the save dialog, checks a few pixels and
 * writes pictures of both into the build folder. EditorFixture gives each test a processor whose
 * presets live in a temporary folder and a fresh editor. TearDown closes any modal dialog before
 * it destroys the editor.
 */
#include "shell/ShellFixture.h"

#include "gui/shell/PluginEditor.h"
#include "shots/EditorPictures.h"
#include "support/BuildPaths.h"

namespace
{
juce::File pictureFolder() { return juce::File (buildPaths::buildFolder); }

using editorpictures::compositeOver;

void writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = pictureFolder().getChildFile (name);
    // ASSERT_TRUE in a void helper only returns from this helper, not from the test. The failure
    // message carries the full path of the file that could not be written.
    ASSERT_TRUE (editorpictures::writePng (image, file)) << file.getFullPathName();
}

/** The whole editor in a window on the display, presets in a temporary folder. */
struct EditorFixture : ::testing::Test
{
    TempFolder temp;
    KravellAudioProcessor processor;
    std::unique_ptr<KravellAudioProcessorEditor> editor;

    void SetUp() override
    {
        // Done before the editor exists, so every preset the test saves lands in the temporary
        // folder.
        processor.getPresetFileStore().setApplicationDataRoot (temp.folder);
        editor = std::make_unique<KravellAudioProcessorEditor> (processor);
    }

    void TearDown() override
    {
        ShellFixture::closeAllDialogs();
        editor.reset();
    }
};

} // namespace

TEST_F (EditorFixture, SizedFromTheScreenAndLaidOutByRatio)
{
    const auto expected = EditorSizing::forUsableArea (EditorSizing::usableAreaFor ({}));
    EXPECT_EQ (editor->getWidth(), expected.width);
    EXPECT_EQ (editor->getHeight(), expected.height);
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1.61, 1e-6);
    EXPECT_EQ (constrainer->getMinimumWidth(), expected.minWidth);
    EXPECT_EQ (constrainer->getMaximumHeight(), expected.maxHeight);
    EXPECT_TRUE (editor->isResizable());

    // The menu bar keeps the same share of the width at both sizes. At 1256 wide it is 70 high,
    // leaving 710 for the panel. At 500 wide it is 28 high, leaving 283.
    editor->setSize (1256, 780);
    EXPECT_EQ (editor->getMenuBar().getBounds(), juce::Rectangle<int> (0, 0, 1256, 70));
    EXPECT_EQ (editor->getPanel().getBounds(), juce::Rectangle<int> (0, 70, 1256, 710));
    editor->setSize (500, 311);
    EXPECT_EQ (editor->getMenuBar().getHeight(), 28);
    EXPECT_EQ (editor->getPanel().getBounds(), juce::Rectangle<int> (0, 28, 500, 283));

    // A resize as a host asks for it is held to the ratio and the limits.
    auto bounds = juce::Rectangle<int> (0, 0, 2400, 700);
    // The last four flags stretch the bottom and right edges, as a drag on the window's
    // lower-right corner does. The asked 2400 by 700 comes back no wider than maxWidth, with its
    // height set to keep the ratio.
    constrainer->checkBounds (bounds, editor->getBounds(), juce::Desktop::getInstance().getDisplays().getTotalBounds (true), false, false, true, true);
    EXPECT_LE (bounds.getWidth(), expected.maxWidth);
    EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 1.61, 0.01);
}

TEST_F (EditorFixture, PicturesOfThePresetMenuAndTheSaveDialog)
{
    ASSERT_TRUE (processor.saveUserPreset ("Big Room Kick"));
    ASSERT_TRUE (processor.saveUserPreset ("Snare Crack"));
    processor.loadFactoryPreset ("Snare Snap");

    editor->setSize (1256, 780);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    editor->toFront (true); // menus close when their process loses the foreground
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::Process::isForegroundProcess(); })) << "the editor's window never got the foreground";

    // The menu is found by its name: its drop shadows are windows of their own, which may be
    // added after it, whenever the framework finds the menu on the current virtual desktop.
    auto& desktop = juce::Desktop::getInstance();
    const auto shownMenu = [&desktop]() -> juce::Component*
    {
        // Walks from the last desktop component down, so the newest visible "menu" window is found
        // first.
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* window = desktop.getComponent (i); window->getName() == "menu" && window->isVisible())
                return window;
        return nullptr;
    };
    editor->getMenuBar().showPresetMenu();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shownMenu() != nullptr; })) << "the preset menu did not open";
    // Converted to the editor's coordinates so it can index the composited picture, whose origin
    // is the editor's top-left corner.
    const auto menuArea = shownMenu()->getScreenBounds() - editor->getScreenPosition();
    EXPECT_GE (menuArea.getWidth(), editor->getMenuBar().getPresetMenuMinimumWidth());
    const auto withMenu = compositeOver (*editor);
    EXPECT_EQ (withMenu.getPixelAt (menuArea.getX() + 2, menuArea.getBottom() - 2), juce::Colour (0xff384452)); // menu outline
    EXPECT_EQ (withMenu.getWidth(), 1256);
    EXPECT_EQ (withMenu.getPixelAt (4, 4), juce::Colour (0xff0a0b0c)); // bar background
    writePng (withMenu, "kravell-editor-preset-menu.png");
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shownMenu() == nullptr; })) << "the preset menu did not close";

    editor->getMenuBar().showSavePresetDialog();
    // The dialog opens through the message loop, so messages are pumped until an AlertWindow is
    // the modal component.
    ASSERT_TRUE (pumpMessagesUntil ([] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr; }))
        << "the save dialog did not open";
    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    // The save dialog must fit inside the editor's 1256-pixel width.
    EXPECT_LE (dialog->getWidth(), 1256);
    writePng (compositeOver (*editor), "kravell-editor-save-dialog.png");
    EXPECT_TRUE (pictureFolder().getChildFile ("kravell-editor-save-dialog.png").existsAsFile());
}
