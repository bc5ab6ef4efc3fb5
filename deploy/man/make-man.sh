#!/bin/sh
# Writes a program's manual page from its --help and --version with help2man, gzipped as
# Debian wants it. The home folder in the defaults it prints becomes "~".
#   make-man.sh PROGRAM SUMMARY INCLUDE OUT.1.gz
set -eu
program=$1 summary=$2 include=$3 out=$4
# No "-" in it: help2man writes that as "\-".
home=/nonexistenthome
# help2man dates the page from SOURCE_DATE_EPOCH when set, so a rebuild gives the same page.
HOME=$home XDG_STATE_HOME= help2man --no-info --section=1 --name="$summary" --include="$include" \
  --source=funsetup --manual="funsetup" "$program" |
  sed "s#$home#~#g" | gzip -9n >"$out.tmp"
mv "$out.tmp" "$out"
