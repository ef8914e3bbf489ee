// The editor driven from outside its process, as a user drives it: the mouse and keyboard of
// the X server (xdotool), a window manager placing and focusing the windows, and the plug-in
// hosted by the probe in a process of its own, with its own home folder.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "host/BuiltBundle.h"
#include "support/BuildPaths.h"
#include "support/DesktopTools.h"
#include "support/EditorLayout.h"
#include "support/TempFolder.h"

/** The plug-in's editor in the probe, in a home folder of its own, and what a user does to it. */
class EditorWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto title = "Kravell Walk " + juce::String (juce::Random::getSystemRandom().nextInt64());
        ASSERT_TRUE (probe.start ({ "env", "HOME=" + home.folder.getFullPathName(), "KRAVELL_PROBE_TITLE=" + title,
                                    buildPaths::editorSizeProbe, builtBundle().getFullPathName(), "host", "60000", "opening" },
                                  juce::ChildProcess::wantStdOut));
        window = waitForWindow (title, 10);
        ASSERT_TRUE (window.isNotEmpty()) << "the probe's window did not appear";
        // Keys typed go to the window that has the keyboard, or to the window under the
        // pointer inside it: the window manager must have given the probe's window the
        // keyboard, and the editor's own window must be showing in it, before anything is sent.
        ASSERT_TRUE (waitUntil ([this] { return runTool ({ "xdotool", "getwindowfocus" }) == window; }, 10000, 100))
            << "the window manager did not give the probe's window the keyboard";
        ASSERT_TRUE (waitUntil ([this] { return editorWindowShows(); }, 10000, 100)) << "the editor's window did not show";

        std::map<juce::String, int> geometry;
        for (const auto& line : juce::StringArray::fromLines (runTool ({ "xdotool", "getwindowgeometry", "--shell", window })))
            geometry[line.upToFirstOccurrenceOf ("=", false, false)] = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
        buttons = layout::menuBarButtonsFor (geometry["WIDTH"], geometry["HEIGHT"]);
        attackReadout = layout::attackReadoutFor (geometry["WIDTH"], geometry["HEIGHT"]);
    }

    void TearDown() override { probe.kill(); }

    /** Whether the probe's window holds a child window that the X server shows: the one the
        plug-in's editor draws into and takes the mouse and keyboard in. */
    bool editorWindowShows() const
    {
        for (const auto& line : juce::StringArray::fromLines (runTool ({ "xwininfo", "-children", "-id", window })))
        {
            const auto child = line.trim().upToFirstOccurrenceOf (" ", false, false);
            if (child.startsWith ("0x") && runTool ({ "xwininfo", "-id", child }).contains ("Map State: IsViewable"))
                return true;
        }
        return false;
    }

    void click (const layout::Area& area) { click (layout::Point { area.centreX(), area.centreY() }); }

    void click (layout::Point point)
    {
        runTool ({ "xdotool", "mousemove", "--window", window, juce::String (point.x), juce::String (point.y), "click", "1" });
    }

    static void keys (const juce::StringArray& names)
    {
        juce::StringArray command { "xdotool", "key", "--delay", "60" };
        command.addArray (names);
        runTool (command);
    }

    /** Waits for the dialog of this title, then types straight into it, with no click first,
        and presses Return. */
    static void answer (const juce::String& dialogTitle, const juce::String& typed)
    {
        ASSERT_TRUE (waitForWindow (dialogTitle, 10).isNotEmpty()) << "no " << dialogTitle << " dialog";
        if (typed.isNotEmpty())
            runTool ({ "xdotool", "type", "--delay", "40", typed });
        keys ({ "Return" });
        EXPECT_TRUE (waitUntil ([&] { return ! windowExists (dialogTitle); }, 10000, 100)) << "Return did not close " << dialogTitle;
    }

    /** The open menus and submenus of the editor: windows the framework names "menu". */
    static int openMenus()
    {
        auto windows = juce::StringArray::fromLines (runTool ({ "xdotool", "search", "--onlyvisible", "--name", exactWindowTitle ("menu") }));
        windows.removeEmptyStrings();
        return windows.size();
    }

    /** Opens the preset menu with the mouse and picks, with the keyboard, an action of the
        user preset at this place in its list (1 is the first): Load, Rename or Delete. Each
        menu is waited for before keys are sent to it: keys that come before it opens go to the
        window below it. */
    void userPresetAction (int place, const juce::String& action)
    {
        click (buttons.presets);
        ASSERT_TRUE (waitUntil ([] { return openMenus() == 1; }, 10000, 100)) << "the preset menu did not open";
        // The factory presets come first (eight of them), then the user presets; headings
        // are passed over.
        juce::StringArray moves;
        for (int i = 0; i < 8 + place; ++i)
            moves.add ("Down");
        moves.add ("Right");
        keys (moves);
        ASSERT_TRUE (waitUntil ([] { return openMenus() == 2; }, 10000, 100)) << "the preset's own menu did not open";
        juce::StringArray choice;
        const auto actionPlace = juce::StringArray { "Load", "Rename", "Delete" }.indexOf (action);
        for (int i = 0; i < actionPlace; ++i)
            choice.add ("Down");
        choice.add ("Return");
        keys (choice);
    }

    juce::StringArray presetNames() const
    {
        juce::StringArray names;
        for (const auto& file : presets.findChildFiles (juce::File::findFiles, false, "*.xml"))
            names.add (file.getFileNameWithoutExtension());
        names.sort (true);
        return names;
    }

    TempFolder home;
    juce::File presets = home.folder.getChildFile (".config/DornelAudio/Kravell/version_" KRAVELL_VERSION "/Presets");
    juce::ChildProcess probe;
    juce::String window;
    layout::MenuBarButtons buttons;
    layout::Point attackReadout;
};

// Save opens its dialog with the name field taking the keyboard, so a name typed at once is the
// preset's name and Return saves it; Return closes the message that says so. The second save
// opens its dialog right after another closed. Rename, from the preset menu, takes a name typed
// at once as well; Delete asks first, and Return deletes.
TEST_F (EditorWalk, PresetsSavedRenamedAndDeletedWithMouseAndKeyboard)
{
    for (const juce::String name : { "Walk Kick", "Walk Snare" })
    {
        click (buttons.save);
        answer ("Save Preset", name);
        EXPECT_TRUE (waitUntil ([&] { return presets.getChildFile (name + ".xml").existsAsFile(); }, 10000, 100))
            << "no preset named " << name << "; there are: " << presetNames().joinIntoString (", ");
        answer ("Success", {});
    }

    userPresetAction (1, "Rename");
    answer ("Rename Preset", "Walk Tom");
    EXPECT_TRUE (waitUntil ([&] { return presetNames() == juce::StringArray { "Walk Snare", "Walk Tom" }; }, 10000, 100))
        << "after renaming: " << presetNames().joinIntoString (", ");
    answer ("Success", {});

    userPresetAction (1, "Delete");
    answer ("Delete Preset?", {});
    EXPECT_TRUE (waitUntil ([&] { return presetNames() == juce::StringArray { "Walk Tom" }; }, 10000, 100))
        << "after deleting: " << presetNames().joinIntoString (", ");
}

// A value typed into a knob's read-out, right after clicking it, as the manual says, is the
// value the control takes, each time: here read back from a preset saved after it.
// The second time is the telling one: the plug-in's window then already has the keyboard.
// Nothing is waited for between the click and the keys: each xdotool ends only once the X
// server has handled what it sent, so the editor gets the click, the keys and the next click
// in the order sent, as it gets a user's.
TEST_F (EditorWalk, AValueTypedIntoAReadOutSetsTheControl)
{
    for (const juce::String typed : { "-3.5", "2.5" })
    {
        click (attackReadout);
        runTool ({ "xdotool", "type", "--delay", "40", "--", typed });
        keys ({ "Return" });
    }

    click (buttons.save);
    answer ("Save Preset", "Walk Typed");
    const auto preset = presets.getChildFile ("Walk Typed.xml");
    ASSERT_TRUE (waitUntil ([&] { return preset.existsAsFile(); }, 10000, 100));
    answer ("Success", {});
    const auto xml = juce::parseXML (preset);
    ASSERT_NE (xml, nullptr);
    juce::String attack;
    // The parameters' state, as the host's project also keeps it: a PARAM element each.
    for (auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
        if (parameter->getStringAttribute ("id") == "attack")
            attack = parameter->getStringAttribute ("value");
    EXPECT_EQ (attack.getFloatValue(), 2.5f) << "the preset holds attack " << attack.quoted() << ":\n" << xml->toString();
}
