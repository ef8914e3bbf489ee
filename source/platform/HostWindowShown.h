#pragma once

/** Whether the window system shows a plug-in editor's native window whole: the top-level
    window holding it (the host's) is on screen and at least as large as the editor's own.

    On Linux a host can lay its window out at a stale size the X server still has for it while
    the window manager takes the new window on, and hand that size to the editor before the
    editor was ever on screen at its own size (see the editor). Asked of the X server here,
    on a connection of its own; elsewhere no host is known to do that, and the answer is
    always that the window is shown whole. Message thread only. */
class HostWindowShown final
{
public:
    HostWindowShown();
    ~HostWindowShown();

    /** What the X server has now for the window with this native handle and its top-level. */
    struct Sizes
    {
        bool known = false;          // false off Linux, or when the server could not be asked
        bool topLevelViewable = false;
        int topLevelWidth = 0, topLevelHeight = 0, ownWidth = 0, ownHeight = 0;
    };
    Sizes sizesOf (void* nativeHandle);

    /** The top-level is on screen and takes the whole of the window (true where unknown). */
    bool isShownWhole (void* nativeHandle);

    /** The top-level is, on the server, smaller than a size in physical pixels (false where
        unknown). */
    bool isTopLevelSmallerThan (void* nativeHandle, int width, int height);

    HostWindowShown (const HostWindowShown&) = delete;
    HostWindowShown& operator= (const HostWindowShown&) = delete;

private:
    void* display = nullptr;
};
