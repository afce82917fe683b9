#!/usr/bin/env bash
# Runs the Windows build of the host under Wine: the process-level tests of the Linux build,
# pointed at the Windows executable through real pipes, first without a signer component
# registered, then with the fault-injection component registered under the CDigest class id;
# then the signing dialog under Xvfb with the test signing control.
#
# Usage: wine_test.sh <windows build folder> <linux build folder>
# Everything runs in a Wine prefix of its own, made here and removed at the end.
set -euo pipefail
windows_build=$(realpath "$1")
linux_build=$(realpath "$2")
here=$(dirname "$(realpath "$0")")

exe="$windows_build/torvelhost.exe"
components="$windows_build/tests/windows"
for file in "$exe" "$components/fault_component.dll" "$components/test_signing_control.dll" \
            "$components/status_texts.exe" "$components/record_command_line.exe" \
            "$linux_build/tests/host/host_test" "$linux_build/tests/process/process_test"; do
  [ -e "$file" ] || { echo "wine_test: missing $file" >&2; exit 1; }
done

# The 64-bit loader for a 64-bit build: the wine launcher prefers a 32-bit loader when one is
# installed, whether or not the kernel runs it.
if x86_64-w64-mingw32-objdump -f "$exe" 2>/dev/null | grep -q 'pei-x86-64'; then
  wine=/usr/lib/wine/wine64
else
  wine=/usr/lib/wine/wine
fi
[ -x "$wine" ] || wine=$(command -v wine)

work=$(mktemp -d /tmp/torvelhost-wine-XXXXXX)
# Wine finds its server through a folder under TMPDIR: every Wine program of the run gets the
# same one, whatever a test sets.
export TMPDIR=${TMPDIR:-/tmp}
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINELOADER="$wine"
xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Wine's background services keep the standard streams of whoever started them: they get the
# null device here, so that no test waits for the end of a pipe they hold. The display is
# chosen now too, since the services started here serve every later program.
display_number=$((90 + $$ % 100))
export DISPLAY=":$display_number"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
echo "wine_test: preparing a prefix"
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
"$wine" wineboot -i </dev/null >/dev/null 2>&1
reg() { "$wine" reg "$@" </dev/null >/dev/null 2>&1; }
# A crash ends the program at once instead of waiting on a crash dialog; windows are placed
# as asked without a window manager.
reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
# The RPC service of a new prefix does not come up on its first start, and every creation of a
# class that is not registered would wait ten seconds for it: a second start brings it up.
wineserver -k
wineserver -w
wineserver -p </dev/null >/dev/null 2>&1
"$wine" wineboot </dev/null >/dev/null 2>&1
# COM's services start on the first creation of a class that is not registered: here, with the
# null device for their standard streams.
printf '\021\000\000\000{"reqVersion":{}}' | "$wine" "$exe" native >/dev/null 2>&1
# The system's own texts of the statuses the tests expect.
"$wine" "$components/status_texts.exe" 80004005 8007000E 80040154 </dev/null \
  >"$work/status-texts" 2>/dev/null
export TORVELHOST_TEST_STATUS_TEXTS="$work/status-texts"

# The host as the tests start it. Wine's console helper holds standard error for a moment after
# the program ended, so the program's standard error goes through a file.
cat > "$work/host" <<SCRIPT
#!/bin/sh
err=\$(mktemp "$work/err-XXXXXX")
TMPDIR="$TMPDIR" "$wine" "$exe" "\$@" 2>"\$err"
status=\$?
cat "\$err" >&2
rm -f "\$err"
exit \$status
SCRIPT
chmod +x "$work/host"
export TORVELHOST_TEST_WINE_HOST="$work/host"

status=0
run() {
  echo "wine_test: $*"
  "$@" || status=1
}

# Without a signer component: every operation answers the creation failure.
run "$linux_build/tests/host/host_test" --gtest_brief=1 \
  --gtest_filter='-Framing.NothingButRepliesReachesStandardOutput'
run "$linux_build/tests/process/process_test" --gtest_brief=1 \
  --gtest_filter='ComponentLifetime.UnregisteredClass*'

# Machine-wide, as the outside component's installer registers it (Wine's class lookup does
# not see the user's own classes).
register() {
  local clsid=$1 dll
  dll=$("$wine" winepath -w "$2" 2>/dev/null </dev/null)
  reg add "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" /ve /d "$dll" /f
  reg add "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" /v ThreadingModel /d Apartment /f
}
register '{CBBABF03-D183-11D2-819C-00001C011F1D}' "$components/fault_component.dll"
register '{CBBABF89-D183-11D2-819C-00001C011F1D}' "$components/test_signing_control.dll"

# With the fault-injection component.
run "$linux_build/tests/process/process_test" --gtest_brief=1 \
  --gtest_filter='-ComponentLifetime.UnregisteredClass*'

run python3 "$here/dialog_test.py" "$work/host"

# Firefox's open command: a stand-in that records how it was started, then further arguments.
firefox=$("$wine" winepath -w "$components/record_command_line.exe" 2>/dev/null </dev/null)
reg add 'HKLM\Software\Classes\Applications\firefox.exe\shell\open\command' /ve \
  /d "\"$firefox\" -osint -url \"%1\"" /f
export TORVELHOST_TEST_FIREFOX="$firefox" TORVELHOST_TEST_COMMAND_LOG="$work/firefox-started"
run python3 "$here/installer_test.py" "$work/host" \
  "$("$wine" winepath -w "$exe" 2>/dev/null </dev/null)"
exit $status
