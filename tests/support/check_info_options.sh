#!/usr/bin/env bash
# check_info_options.sh PROGRAM NAME VERSION: the installed-style program answers --version with
# "NAME VERSION" and --help with its usage, exit status 0 and nothing on stderr, without any
# display (DISPLAY and WAYLAND_DISPLAY unset, X11 asked for, so a window would fail).
# QV_EMULATOR runs a cross-built program (wine); a Windows console ends its lines with CR LF.
set -u
program=$1 name=$2 version=$3
fail=0
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ${QV_EMULATOR:-} "$program" "$@" 2>"$errfile" |
    if [ -n "${QV_EMULATOR:-}" ]; then tr -d '\r'; else cat; fi
  return "${PIPESTATUS[0]}"
}
errfile=$(mktemp)
trap 'rm -f "$errfile"' EXIT

out=$(run --version); status=$?
if [ "$status" -ne 0 ] || [ "$out" != "$name $version" ] || [ -s "$errfile" ]; then
  echo "--version: status $status, output \"$out\", stderr: $(cat "$errfile")"
  fail=1
fi
out=$(run --help); status=$?
case "$out" in
  Usage:*"--version"*) ;;
  *) echo "--help does not start with Usage: or does not name --version:"; echo "$out"; fail=1 ;;
esac
if [ "$status" -ne 0 ] || [ -s "$errfile" ]; then
  echo "--help: status $status, stderr: $(cat "$errfile")"
  fail=1
fi
exit $fail
