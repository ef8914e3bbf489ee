/*
 * Host-side helpers for the Windows editor tests. They pump this thread's message queue while
 * counting WM_PAINT per window, capture a window's client area as top-down RGB bytes and judge
 * whether it looks drawn, and imitate pointer and keyboard input by posting messages and pumping
 * after each. EditorWindow creates the controller's editor view, opens a top-level window whose
 * client area matches the view's size, and attaches the view to it. Resizes go view-size first,
 * then window, then onSize, whether the host asks (resizeTo) or the view asks through
 * Frame::resizeView. close detaches and releases the view before destroying the window, and clears
 * both, so a second call does nothing.
 */
#include "HostWindow.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <thread>
#include <unordered_map>

// The view interfaces' IDs that this host uses, which none of the SDK's hosting sources define.
namespace Steinberg
{
DEF_CLASS_IID (IPlugFrame)
DEF_CLASS_IID (IPlugViewContentScaleSupport)
} // namespace Steinberg

namespace host
{
namespace
{
// Created on first use and never cleared, so counts build up over the whole process.
std::map<HWND, int>& paintCounts()
{
    static std::map<HWND, int> counts;
    return counts;
}

/** Handles the messages queued now; false when there were none. */
bool dispatchQueued()
{
    bool any = false;
    MSG message;
    // Bounded: a window that never validates its area would make WM_PAINT come back forever.
    for (int handled = 0; handled < 10000 && PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE); ++handled)
    {
        if (message.message == WM_PAINT)
            ++paintCounts()[message.hwnd];
        TranslateMessage (&message);
        DispatchMessageW (&message);
        any = true;
    }
    return any;
}
} // namespace

void pumpMessages (std::chrono::milliseconds duration)
{
    // The condition is never true, so this always pumps for the full duration.
    pumpUntil ([]
               { return false; },
               duration);
}

bool pumpUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    // The deadline is fixed once and the condition is checked after each drain, so at least one
    // pass always runs. A zero timeout still returns true if the condition already holds; a 20 ms
    // timeout gives about four or five passes, 5 ms apart.
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        dispatchQueued();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

void pumpPending()
{
    // One pass drains the queue (PeekMessage returns nothing once it is empty); looping over
    // passes would undo its bound on a window whose WM_PAINT keeps coming back.
    dispatchQueued();
}

int paintsOf (HWND window)
{
    const auto found = paintCounts().find (window);
    // Zero for a window never painted through the queue.
    return found != paintCounts().end() ? found->second : 0;
}

namespace
{
std::unordered_map<uint32_t, size_t> colourCounts (const std::vector<uint8_t>& rgb)
{
    std::unordered_map<uint32_t, size_t> counts;
    // Each pixel becomes one 0xRRGGBB key, e.g. (255, 128, 0) gives 0xFF8000. Trailing bytes short
    // of a whole pixel are skipped.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        ++counts[(uint32_t) rgb[i] << 16 | (uint32_t) rgb[i + 1] << 8 | rgb[i + 2]];
    return counts;
}
} // namespace

bool looksDrawn (const std::vector<uint8_t>& rgb, int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    const auto counts = colourCounts (rgb);
    size_t mostCommon = 0;
    for (const auto& [colour, count] : counts)
        mostCommon = std::max (mostCommon, count);
    // Needs at least 64 distinct colours, with the commonest under 90% of the area. For a 500 x
    // 310 capture (155000 pixels), one colour on 139500 or more pixels fails.
    return counts.size() >= 64 && (double) mostCommon / ((double) width * height) < 0.9;
}

bool showsContent (HWND window)
{
    int width = 0, height = 0;
    // A lower bar than looksDrawn: eight colours are enough, and coverage and size are not
    // checked.
    return colourCounts (capture (window, width, height)).size() >= 8;
}

bool waitUntilDrawn (HWND window)
{
    // A fresh capture is taken on every pass, until one looks drawn or patience runs out.
    return pumpUntil ([window]
                      {
                          int width = 0, height = 0;
                          const auto rgb = capture (window, width, height);
                          return looksDrawn (rgb, width, height);
                      },
                      patience);
}

bool textFieldHasKeyboard (HWND window)
{
    GUITHREADINFO info {};
    info.cbSize = sizeof (info);
    // True only when this window has keyboard focus and also owns this thread's caret, as a text
    // field ready for typing does.
    return GetFocus() == window && GetGUIThreadInfo (GetCurrentThreadId(), &info) && info.hwndCaret == window;
}

void parkPointer()
{
    // The last pixel of the primary screen.
    SetCursorPos (GetSystemMetrics (SM_CXSCREEN) - 1, GetSystemMetrics (SM_CYSCREEN) - 1);
}

std::vector<uint8_t> captureAtRest (HWND window, int& width, int& height)
{
    // Windows tells a window the pointer left only when it notices, in its own time; a button
    // the pointer was over stays lit until then, and until its repaint is done. So the window
    // is told here, in order with everything else queued for it, and painted whole at once.
    parkPointer();
    // Only the window and its first child are told.
    for (auto* target : { window, GetWindow (window, GW_CHILD) })
        if (target != nullptr)
            PostMessageW (target, WM_MOUSELEAVE, 0, 0);
    pumpPending();
    // RDW_UPDATENOW paints before returning, and RDW_ALLCHILDREN includes child windows, so the
    // capture sees the finished repaint.
    RedrawWindow (window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return capture (window, width, height);
}

std::vector<HWND> threadWindows()
{
    std::vector<HWND> windows;
    EnumThreadWindows (
        GetCurrentThreadId(),
        [] (HWND window, LPARAM found) -> BOOL
        {
            if (IsWindowVisible (window))
                reinterpret_cast<std::vector<HWND>*> (found)->push_back (window);
            return TRUE;
        },
        reinterpret_cast<LPARAM> (&windows));
    return windows;
}

HWND findThreadWindow (const std::wstring& title)
{
    for (auto* window : threadWindows())
    {
        wchar_t text[256] = {};
        GetWindowTextW (window, text, 255);
        if (title == text)
            return window;
    }
    return nullptr;
}

void clickAt (HWND window, POINT clientPoint)
{
    // Client coordinates go in the low and high words. The real cursor is moved too, so code that
    // reads the cursor position agrees with the message.
    const auto position = MAKELPARAM (clientPoint.x, clientPoint.y);
    POINT screen = clientPoint;
    ClientToScreen (window, &screen);
    SetCursorPos (screen.x, screen.y);
    // Each event handled before the next is sent, as a user's hand is slower than the machine;
    // what the click leads to, the caller waits for.
    PostMessageW (window, WM_MOUSEMOVE, 0, position);
    pumpPending();
    PostMessageW (window, WM_LBUTTONDOWN, MK_LBUTTON, position);
    pumpPending();
    PostMessageW (window, WM_LBUTTONUP, 0, position);
    pumpPending();
}

void dragFrom (HWND window, POINT from, POINT to)
{
    const auto send = [window] (UINT message, WPARAM buttons, POINT point)
    {
        POINT screen = point;
        ClientToScreen (window, &screen);
        SetCursorPos (screen.x, screen.y);
        PostMessageW (window, message, buttons, MAKELPARAM (point.x, point.y));
        pumpPending();
    };
    send (WM_MOUSEMOVE, 0, from);
    send (WM_LBUTTONDOWN, MK_LBUTTON, from);
    constexpr int steps = 10;
    for (int i = 1; i <= steps; ++i)
        send (WM_MOUSEMOVE, MK_LBUTTON, { from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps });
    send (WM_LBUTTONUP, 0, to);
}

void pressKey (HWND window, UINT virtualKey)
{
    const auto scanCode = MapVirtualKeyW (virtualKey, MAPVK_VK_TO_VSC);
    // lParam carries a repeat count of 1 in the low word and the scan code from bit 16.
    PostMessageW (window, WM_KEYDOWN, virtualKey, (LPARAM) (1 | (scanCode << 16)));
    // Bits 30 and 31 mark the key as previously down and being released. Both messages are posted
    // before one pump, so they are handled in order in the same pass.
    PostMessageW (window, WM_KEYUP, virtualKey, (LPARAM) (1 | (scanCode << 16) | (1u << 30) | (1u << 31)));
    pumpPending();
}

void typeText (HWND window, const std::wstring& text)
{
    for (auto character : text)
    {
        // The low byte is the virtual key; the shift state in the high byte is dropped. Only
        // WM_CHAR is posted, with no key down or up.
        const auto virtualKey = (UINT) (VkKeyScanW (character) & 0xff);
        const auto scanCode = MapVirtualKeyW (virtualKey, MAPVK_VK_TO_VSC);
        PostMessageW (window, WM_CHAR, (WPARAM) character, (LPARAM) (1 | (scanCode << 16)));
        pumpPending();
    }
}

double displayScale()
{
    const auto percent = environment ("KRAVELL_DISPLAY_SCALE");
    // A percentage, e.g. "150" gives 1.5. An empty variable means 1.0, and text that is not a
    // number makes std::stod throw.
    return percent.empty() ? 1.0 : std::stod (percent) / 100.0;
}

double systemScale()
{
    auto* screen = GetDC (nullptr);
    const auto dpi = GetDeviceCaps (screen, LOGPIXELSX);
    ReleaseDC (nullptr, screen);
    // 96 dpi is 100%, so 144 dpi gives 1.5.
    return dpi / 96.0;
}

SIZE clientSize (HWND window)
{
    RECT area {};
    GetClientRect (window, &area);
    return { area.right - area.left, area.bottom - area.top };
}

std::vector<uint8_t> capture (HWND window, int& width, int& height)
{
    const auto size = clientSize (window);
    width = size.cx;
    height = size.cy;

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    // A 32-bit DIB section, whose bytes read B, G, R, A for each pixel.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    auto* screen = GetDC (window);
    auto* memory = CreateCompatibleDC (screen);
    void* bits = nullptr;
    auto* bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* previous = SelectObject (memory, bitmap);
    BitBlt (memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // Flushes pending GDI work so the blit has finished before the bits are read.
    GdiFlush();

    std::vector<uint8_t> rgb ((size_t) width * (size_t) height * 3);
    const auto* bgra = static_cast<const uint8_t*> (bits);
    for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
    {
        // Reorders to R, G, B: stored bytes 0x10, 0x20, 0x30, 0xFF become 0x30, 0x20, 0x10.
        rgb[i * 3 + 0] = bgra[i * 4 + 2];
        rgb[i * 3 + 1] = bgra[i * 4 + 1];
        rgb[i * 3 + 2] = bgra[i * 4 + 0];
    }

    SelectObject (memory, previous);
    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (window, screen);
    return rgb;
}

//==============================================================================
namespace
{
constexpr auto windowClassName = L"KravellTestHostWindow";
// WS_CLIPCHILDREN keeps the host's own painting off the plug-in's child window.
constexpr DWORD frameStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

void registerWindowClass()
{
    // Registration is tried only once. A failure is remembered, and every later call throws.
    static const bool registered = []
    {
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW (nullptr);
        windowClass.hCursor = LoadCursorW (nullptr, IDC_ARROW);
        windowClass.hbrBackground = (HBRUSH) GetStockObject (BLACK_BRUSH);
        windowClass.lpszClassName = windowClassName;
        return RegisterClassW (&windowClass) != 0;
    }();
    if (! registered)
        throw std::runtime_error ("cannot register the host window class");
}

RECT frameFor (int width, int height)
{
    RECT area { 0, 0, width, height };
    // Turns a wanted client size into the outer window size for this style, without a menu.
    AdjustWindowRect (&area, frameStyle, FALSE);
    return area;
}
} // namespace

EditorWindow::EditorWindow (IEditController& controller, HostBehaviour behaviour)
{
    // The view is owned from here on and released in close.
    plugView = controller.createView (ViewType::kEditor);
    if (plugView == nullptr)
        throw std::runtime_error ("the controller creates no editor view");
    if (plugView->isPlatformTypeSupported (kPlatformTypeHWND) != kResultTrue)
        throw std::runtime_error ("the editor cannot live in a Windows window");

    // The frame is set before attaching, so resize requests made while attaching reach Frame.
    if (behaviour.givesFrame)
        plugView->setFrame (&frame);
    // The scale is announced before the size is read, so the size read next comes after the view
    // knows the scale.
    if (behaviour.announcedScale > 0.0 && ! announceScale (behaviour.announcedScale))
        throw std::runtime_error ("the view does not take a content scale factor");

    plugView->getSize (&sizeBeforeAttaching);

    registerWindowClass();
    const auto area = frameFor (sizeBeforeAttaching.getWidth(), sizeBeforeAttaching.getHeight());
    // The outer size comes from frameFor, so the client area starts at the view's own size.
    hostWindow = CreateWindowExW (0, windowClassName, L"Kravell (test host)", frameStyle, 10, 10, area.right - area.left, area.bottom - area.top, nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
    if (hostWindow == nullptr)
        throw std::runtime_error ("cannot create the host window");
    ShowWindow (hostWindow, SW_SHOW);
    // Failure does not throw; the caller checks it. close calls removed only after a kResultOk
    // here.
    attachResult = plugView->attached ((void*) hostWindow, kPlatformTypeHWND);
}

EditorWindow::~EditorWindow()
{
    close();
}

HWND EditorWindow::pluginWindow() const
{
    // The plug-in's window is taken as the host window's first child. It is null if the plug-in
    // made none, or after close.
    return hostWindow != nullptr ? GetWindow (hostWindow, GW_CHILD) : nullptr;
}

bool EditorWindow::announceScale (double scale)
{
    IPlugViewContentScaleSupport* scaling = nullptr;
    // A successful query adds a reference, which is released right after the call.
    if (plugView->queryInterface (IPlugViewContentScaleSupport::iid, (void**) &scaling) != kResultOk || scaling == nullptr)
        return false;
    const auto result = scaling->setContentScaleFactor ((IPlugViewContentScaleSupport::ScaleFactor) scale);
    scaling->release();
    // Only kResultTrue counts as taken.
    return result == kResultTrue;
}

void EditorWindow::fitWindowTo (const ViewRect& size)
{
    const auto area = frameFor (size.getWidth(), size.getHeight());
    // Changes only the outer size, keeping position and z-order, without activating.
    SetWindowPos (hostWindow, nullptr, 0, 0, area.right - area.left, area.bottom - area.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

tresult PLUGIN_API EditorWindow::Frame::queryInterface (const TUID iid, void** object)
{
    if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *object = this;
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API EditorWindow::Frame::resizeView (IPlugView* view, ViewRect* newSize)
{
    // Only this editor's view is served; others get kInvalidArgument and are not recorded.
    if (view == nullptr || newSize == nullptr || view != owner.plugView)
        return kInvalidArgument;
    // Every accepted request is recorded in order. The window is fitted before onSize, so the view
    // resizes inside its new parent.
    requests.push_back (*newSize);
    if (owner.hostWindow != nullptr)
        owner.fitWindowTo (*newSize);
    return view->onSize (newSize);
}

ViewRect EditorWindow::resizeTo (int width, int height)
{
    ViewRect rect { 0, 0, width, height };
    // The view may change the asked size; the test's 300 x 180 comes back at least the minimum
    // width.
    plugView->checkSizeConstraint (&rect);
    fitWindowTo (rect);
    plugView->onSize (&rect);
    return rect;
}

tresult EditorWindow::close()
{
    tresult result = kResultOk;
    if (plugView != nullptr)
    {
        // kResultOk stays the result unless removed answers otherwise.
        if (attachResult == kResultOk)
            result = plugView->removed();
        // The frame is cleared before release, so the view keeps no pointer to this Frame.
        plugView->setFrame (nullptr);
        plugView->release();
        plugView = nullptr;
    }
    if (hostWindow != nullptr)
    {
        // Destroying the host window also destroys any child windows the plug-in left in it.
        DestroyWindow (hostWindow);
        hostWindow = nullptr;
    }
    return result;
}
} // namespace host
