#!/bin/sh
# Prints "ARTICLE PAGE SHA256" for every page of every article of an issue, as
# `magtool shot` draws it (the pixels, not the PNG bytes). Usage:
#   demo_shots.sh MAGTOOL ISSUE_DIR
# The table beside it (demo_shots.txt) is made with the reader as it was
# before UTF-8 issues existed (its magtool, from commit 570adb5): the Latin-1
# demo must keep every pixel. When a demo article's text changes, record the
# table again with that magtool on the unpacked tree of the new demo
# (`magtool unpack build/issue/data.rs tree`, shots with --issue tree).
set -eu
magtool=$1
issue=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$magtool" list "$issue/data.rs" | awk '$1 ~ /^DATA\/arts\/.*\.art$/ { print $1 }' | sort | while read -r article; do
  previous=""
  page=0
  while [ $page -lt 12 ]; do
    "$magtool" shot "$article" "$work/shot.png" --issue "$issue" --height 300 --page $page >/dev/null
    sum=$(convert "$work/shot.png" rgb:- | sha256sum | cut -d' ' -f1)
    [ "$sum" = "$previous" ] && break
    echo "$article $page $sum"
    previous=$sum
    page=$((page + 1))
  done
done
