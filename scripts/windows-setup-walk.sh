#!/usr/bin/env bash
# Runs the Windows setup program as a user does, page by page, under Wine on the current
# display: Next on the welcome page, I Agree on the licence, Install on the components page,
# and Finish once it has installed. Each key goes to the setup window only once the page it
# is meant for shows (KravellSetupPage tells, and names the X window Wine shows it in), and a
# picture of each page is kept for review:
#   windows-setup-walk.sh SETUP.exe OUTPUT-DIR
# WINEPREFIX names the Wine prefix. Fails when a page does not show, or the program fails or
# installs nothing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

setup="$1"
out="$2"
page_tool="$root/build-windows/tests/windows/KravellSetupPage.exe"
bundle="$WINEPREFIX/drive_c/Program Files/Common Files/VST3/Kravell.vst3"
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$page_tool" ] || fail "no $page_tool: build the Windows package first (build-windows.sh)"

# The setup window's X window once the page whose Next button reads $1 shows.
page_window() { "$root/scripts/wine-run.sh" "$page_tool" "Kravell $kravell_version Setup" "$1" 120 | tr -d '\r'; }

# A picture of the page once it holds still (the page paints after its button is set). Wine
# maps the window a moment after the page shows: until then a capture fails, which is waited
# out, not taken for the end of the walk (under set -e it ended the script without a word).
page_picture()
{
    local previous="" current
    for _ in $(seq 1 300); do
        if current=$(import -window "$1" rgb:- 2> /dev/null | md5sum) && [ "$current" = "$previous" ] \
            && import -window "$1" "$out/$2" 2> /dev/null; then
            return 0
        fi
        previous="$current"
        sleep 0.2
    done
    kill "$setup_pid" 2> /dev/null || true
    fail "the $2 page (X window $1) could not be captured"
}

# The key is typed as on a keyboard, to the window just activated. Sent to the window itself,
# its release would follow the press to a window that may be gone: Finish closes the setup
# window on the press, and the release then failed with BadWindow.
press()
{
    xdotool windowactivate --sync "$1" > /dev/null || fail "the setup window could not be activated"
    xdotool key "$2"
}

mkdir -p "$out"
wine "$setup" > "$out/setup-interactive.log" 2>&1 &
setup_pid=$!
walk_page()
{
    local window
    window=$(page_window "$1") || { kill "$setup_pid" 2> /dev/null || true; fail "the $2 page did not show"; }
    page_picture "$window" "installer-$2-page.png"
    press "$window" Return
}
walk_page '&Next >' welcome
walk_page 'I &Agree' licence
walk_page '&Install' components
walk_page '&Finish' finish
status=0
wait "$setup_pid" || status=$?
wineserver -w
[ "$status" -eq 0 ] || fail "the setup program, driven through its pages, ended with $status"
[ -f "$bundle/Contents/x86_64-win/Kravell.vst3" ] || fail "the setup program, driven through its pages, installed nothing"
