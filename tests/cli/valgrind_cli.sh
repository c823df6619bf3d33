#!/usr/bin/env bash
# Runs the command-line tool end to end under valgrind's memcheck: every subcommand on the
# sample parts, and refused inputs. Any memory error or leak fails the test.
set -u
cli=$1
samples=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
vg=(valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=all
    --errors-for-leak-kinds=definite,indirect,possible)
failed=0
run() {  # expected exit status, then the arguments
  local expected=$1; shift
  "${vg[@]}" "$cli" "$@" >/dev/null 2>"$out/err"
  local status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "FAILED (exit $status, expected $expected): quorvane-cli $*"
    cat "$out/err"
    failed=1
  fi
}
printf 'not a bitmap' >"$out/bad.bmp"
run 0 png "$samples/time-digits.bmp" "$out/digits.png"
run 0 build "$out/night.scl" --parts "$samples" --transparent FF00FF --time 70,100 --date 70,150
run 0 preview "$out/night.png" --parts "$samples" --transparent FF00FF --time 70,100 --date 70,150
run 0 inspect "$out/night.scl"
run 0 inspect "$out/night.scl" --json
run 1 png "$out/bad.bmp" "$out/bad.png"
run 1 inspect "$out/bad.bmp"
run 2 build "$out/x.scl" --time 5000,0
[ "$failed" -eq 0 ] && echo "memcheck: 8 runs, no errors, no leaks"
exit "$failed"
