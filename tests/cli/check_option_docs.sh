#!/usr/bin/env bash
# check_option_docs.sh PROGRAM MANPAGE COMPLETION: the options that quorvane-cli's --help lists
# for each command are the ones its parser takes, the ones the manual page describes under the
# same commands with the same value forms, and the ones the bash completion offers.
set -u
program=$(realpath "$1") manpage=$(realpath "$2") completion=$(realpath "$3")
fail=0
complain() { echo "$*"; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# The completion is sourced with stand-ins for bash-completion's helpers; its own reading of
# --help gives the table ("COMMAND" lines, then "COMMAND OPTION VALUE" lines) that the checks
# below hold against the program, the manual page and the completion's answers.
_init_completion() {
  words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
  cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
}
_filedir() { COMPREPLY+=("<files ${*:-any}>"); }
# shellcheck source=/dev/null
source "$completion" || { echo "cannot source $completion"; exit 1; }
table=$(_quorvane_cli_table "$program")
commands=$(awk 'NF == 1' <<<"$table")
options=$(awk 'NF > 1' <<<"$table")
all_options=$(awk '{ print $2 }' <<<"$options" | sort -u)
[ "$(wc -l <<<"$commands")" -eq 6 ] || complain "--help lists these commands:" $commands
[ "$(wc -l <<<"$all_options")" -ge 20 ] || complain "--help lists too few options:" $all_options

takes() { awk -v c="$1" -v o="$2" '$1 == c && $2 == o { found = 1 } END { exit !found }' <<<"$options"; }
value_of() { awk -v c="$1" -v o="$2" '$1 == c && $2 == o { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' <<<"$options"; }

# 1. The parser takes exactly the options that --help lists for each command: an option of
# another command is refused as unknown, one of its own is not. No command gets its operands,
# so nothing runs.
for c in $commands; do
  for o in $all_options; do
    args=("$c" "$o")
    if takes "$c" "$o" && [ "$(value_of "$c" "$o")" != "-" ]; then args+=(x); fi
    err=$("$program" "${args[@]}" 2>&1 >/dev/null); status=$?
    unknown="quorvane-cli: unknown option \"$o\" for $c"
    if takes "$c" "$o"; then
      case $o in
        --help | --version) [ "$status" -eq 0 ] || complain "quorvane-cli ${args[*]}: status $status" ;;
        *) [ "$(head -n1 <<<"$err")" != "$unknown" ] || complain "--help lists $o for $c, but: $err" ;;
      esac
    elif [ "$status" -ne 2 ] || [ "$err" != "$unknown"$'\n'"Try 'quorvane-cli --help' for more information." ]; then
      complain "quorvane-cli ${args[*]} (not listed for $c): status $status: $err"
    fi
  done
done

# 2. The manual page describes each option (with the same value form) under a heading that
# names the commands taking it: "Options for build and preview", "Options for every command".
man_table=$(awk -v commands="$(tr '\n' ' ' <<<"$commands")" '
  /^\.SH/ { n = 0; next }
  /^\.SS/ {
    n = 0
    if ($0 ~ /^\.SS Options? for /) {
      list = $0; sub(/^\.SS Options? for /, "", list)
      if (list == "every command") list = commands
      gsub(/,/, " ", list); gsub(/ and /, " ", list)
      n = split(list, taking, / +/)
    }
    next
  }
  /^\.TP/ { head = 1; next }
  head && n > 0 {
    head = 0
    line = $0; sub(/^\.[A-Z]+ /, "", line)   # the font macro
    gsub(/"/, "", line)                      # roff quotes around arguments
    gsub(/\\-/, "-", line); gsub(/\\\(dq/, "\"", line)
    if (!match(line, /--[a-z][a-z-]*/)) next
    option = substr(line, RSTART, RLENGTH)
    value = substr(line, RSTART + RLENGTH); sub(/^ +/, "", value); sub(/ +$/, "", value)
    if (value == "") value = "-"
    for (i = 1; i <= n; i++) if (taking[i] != "") print taking[i], option, value
  }
  { head = 0 }' "$manpage")
if ! diff <(sort <<<"$options") <(sort <<<"$man_table") >"$work/diff"; then
  complain "--help (<) and the manual page (>) disagree on commands, options or value forms:"
  cat "$work/diff"
fi

# 3. The completion offers the commands, then each command's options; after an option that
# takes a value it offers no option, after one that takes none it offers the options again.
complete_line() {
  COMP_WORDS=("$program" "$@") COMP_CWORD=$#
  COMPREPLY=()
  _quorvane_cli quorvane-cli
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
expected=$(printf '%s\n' $commands --help --version | sort)
[ "$(complete_line '')" = "$expected" ] || complain "completion of the command: $(complete_line '')"
for c in $commands; do
  expected=$(awk -v c="$c" '$1 == c { print $2 }' <<<"$options" | sort)
  got=$(complete_line "$c" --)
  [ "$got" = "$expected" ] || complain "completion of $c --: got" $got "expected" $expected
  for o in $(awk -v c="$c" '$1 == c { print $2 }' <<<"$options"); do
    got=$(complete_line "$c" "$o" --)
    if [ "$(value_of "$c" "$o")" = "-" ]; then
      [ "$got" = "$expected" ] || complain "completion after $c $o (no value): got" $got
    elif grep -q '^--' <<<"$got"; then
      complain "completion after $c $o offers options where its value goes:" $got
    fi
  done
done
# Every option name written into the completion is one the program has.
for o in $(grep -o -- '--[a-z][a-z-]*' "$completion" | sort -u); do
  grep -qxF -- "$o" <<<"$all_options" || complain "the completion names $o, which --help does not list"
done
# Every option name the manual page mentions anywhere is one the program has.
for o in $(sed 's/\\-/-/g' "$manpage" | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -qxF -- "$o" <<<"$all_options" || complain "the manual page names $o, which --help does not list"
done
exit $fail
