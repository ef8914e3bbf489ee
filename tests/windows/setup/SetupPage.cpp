// Waits until the setup program shows a given page, so that the installer tests press a page's
// button only once that page is there: SetupPage CAPTION BUTTON [SECONDS]. A page is known by
// the text of the wizard's Next button (control 1: "&Next >", "I &Agree", "&Install",
// "&Finish"), enabled, in a visible top-level window whose caption starts with CAPTION. Prints
// the X window Wine shows that window in (0 outside Wine) and exits 0; after SECONDS (60 by
// default) prints what it saw last and exits 1. The window is looked up afresh each time, so
// a window recreated on the way is followed.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace
{
struct Search
{
    const wchar_t* caption;
    HWND window = nullptr;
};

BOOL CALLBACK findSetupWindow (HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<Search*> (parameter);
    wchar_t text[256] {};
    GetWindowTextW (window, text, 256);
    if (IsWindowVisible (window) && std::wcsncmp (text, search.caption, std::wcslen (search.caption)) == 0)
    {
        search.window = window;
        return FALSE;
    }
    return TRUE;
}
} // namespace

int wmain (int argc, wchar_t** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf (stderr, "usage: SetupPage CAPTION BUTTON [SECONDS]\n");
        return 2;
    }
    const int seconds = argc == 4 ? _wtoi (argv[3]) : 60;
    std::wstring lastSeen = L"no window";
    for (int waited = 0; waited < seconds * 1000; waited += 50)
    {
        Search search { argv[1] };
        EnumWindows (findSetupWindow, reinterpret_cast<LPARAM> (&search));
        if (search.window != nullptr)
        {
            wchar_t text[64] {};
            auto* next = GetDlgItem (search.window, 1);
            if (next != nullptr)
                GetWindowTextW (next, text, 64);
            const bool enabled = next != nullptr && IsWindowVisible (next) && IsWindowEnabled (next);
            if (enabled && std::wcscmp (text, argv[2]) == 0)
            {
                // Wine's X11 driver keeps the X window of a top-level window in this property.
                const auto xWindow = reinterpret_cast<ULONG_PTR> (GetPropA (search.window, "__wine_x11_whole_window"));
                std::printf ("%llu\n", static_cast<unsigned long long> (xWindow));
                return 0;
            }
            lastSeen = L"the button \"" + std::wstring (text) + (enabled ? L"\", enabled" : L"\", disabled or hidden");
        }
        Sleep (50);
    }
    std::fwprintf (stderr, L"the page with \"%ls\" did not show within %d s; last seen: %ls\n", argv[2], seconds, lastSeen.c_str());
    return 1;
}
