#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "common/MessagePump.h"

#include "common/Xlib.h"

#include <atomic>
#include <memory>
#include <thread>

namespace
{
/** A top-level window that notes the window manager's close request. */
struct ClosableWindow final : juce::Component
{
    bool closeRequested = false;
    void userTriedToCloseWindow() override { closeRequested = true; }
};
} // namespace

// Xlib reads whatever has arrived on the connection while it waits for a reply and keeps the
// events in its own queue, so the connection has nothing left to read. An idle window must
// still handle such an event: the app's close request once waited for unrelated X traffic, and
// the app stayed open.
TEST (WindowEvents, ACloseRequestReadWhileWaitingForAReplyIsHandled)
{
    ClosableWindow window;
    window.setBounds (50, 50, 200, 100);
    // Never shown, so that nothing else (paints, focus, the window manager) talks to it.
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton);
    ASSERT_NE (window.getPeer(), nullptr);
    pumpMessages (200);

    // The window manager's side: a connection of our own.
    std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
    ASSERT_NE (display, nullptr);
    XEvent close {};
    close.xclient.type = ClientMessage;
    close.xclient.window = (Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    close.xclient.message_type = XInternAtom (display.get(), "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long) XInternAtom (display.get(), "WM_DELETE_WINDOW", False);
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent (display.get(), close.xclient.window, False, NoEventMask, &close);
    // Once this returns, the server has put the event on the app's connection, ahead of any
    // reply to a request the app makes from now on.
    XSync (display.get(), False);

    // A request with a reply, made outside the framework's event handling (here: where the
    // pointer is, which its timers ask too): Xlib reads the close request before the reply.
    juce::Desktop::getMousePosition();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return window.closeRequested; }, 3000));
}

// The framework asks the X server about other programs' windows: the one holding the focus,
// then its parents. Such a window can vanish between two of those requests, and the server
// answers with an error. These tests are the plug-in's host, and like hosts built on any
// toolkit they must go on (Xlib's default handler ends the process: now and then a test
// ended so while another test's process closed its window).
TEST (WindowEvents, AnotherProgramsFocusedWindowVanishingEndsNothing)
{
    juce::Component window;
    window.setBounds (50, 50, 200, 100);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    pumpMessages (100);

    // The other program: windows that take the focus and are destroyed at once, on a
    // connection of their own that makes no request the server could refuse.
    std::atomic<bool> running { true };
    std::atomic<int> vanished { 0 };
    std::thread other ([&] {
        std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
        if (display == nullptr)
            return;
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.event_mask = StructureNotifyMask;
        while (running.load())
        {
            const auto focused = XCreateWindow (display.get(), DefaultRootWindow (display.get()), 300, 300, 20, 20, 0, CopyFromParent,
                                                InputOutput, nullptr, CWOverrideRedirect | CWEventMask, &attributes);
            XMapWindow (display.get(), focused);
            XEvent event {};
            do
                XWindowEvent (display.get(), focused, StructureNotifyMask, &event);
            while (event.type != MapNotify);
            XSetInputFocus (display.get(), focused, RevertToPointerRoot, CurrentTime);
            XSync (display.get(), False);
            XDestroyWindow (display.get(), focused);
            XSync (display.get(), False);
            ++vanished;
        }
    });

    const auto end = juce::Time::getMillisecondCounter() + 1500;
    while (juce::Time::getMillisecondCounter() < end)
        peer->isFocused();
    running = false;
    other.join();

    EXPECT_GT (vanished.load(), 0);
    EXPECT_FALSE (peer->isFocused());
}
