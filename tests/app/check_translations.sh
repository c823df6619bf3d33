#!/usr/bin/env bash
# check_translations.sh LUPDATE TS_FILE SOURCE_FOLDER [lupdate options...]: every text the
# sources mark for translation has a finished, non-empty translation in TS_FILE. lupdate runs on
# a copy, so a text added to the sources without its translation shows as unfinished here.
set -u
lupdate=$1 ts=$2 sources=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/$(basename "$ts")
cp "$ts" "$copy"
"$lupdate" -silent "$@" "$sources" -ts "$copy" || { echo "lupdate failed"; exit 1; }
# One message per record: its source and translation lines joined.
report=$(awk '
  /<message/ { source = ""; bad = 0 }
  /<source>/ { source = $0; sub(/.*<source>/, "", source); sub(/<\/source>.*/, "", source) }
  /<translation/ {
    if ($0 ~ /type="unfinished"/ || $0 ~ /<translation><\/translation>/ || $0 ~ /<translation\/>/)
      bad = 1
  }
  /<\/message>/ { if (bad) print "  unfinished: " source }
' "$copy")
count=$(grep -c '<message' "$copy")
if [ -n "$report" ]; then
  echo "$(basename "$ts"): translations missing or unfinished (of $count texts):"
  echo "$report"
  exit 1
fi
echo "$(basename "$ts"): all $count texts translated"
