#!/bin/sh
# Writes a program's manual page from its --help and --version with help2man, gzipped as
# Debian wants it. The home folder in the defaults it prints becomes "~".
#   make-man.sh PROGRAM SUMMARY INCLUDE OUT.1.gz [EMULATOR [ARGS...]]
# A cross build names its emulator: help2man then runs the program through a wrapper of the
# program's own name, since the page's name comes from it.
set -eu
program=$1 summary=$2 include=$3 out=$4
shift 4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run=$program
if [ $# -gt 0 ]; then
  run=$tmp/bin/$(basename "$program")
  mkdir "$tmp/bin"
  {
    echo '#!/bin/sh'
    printf 'exec'
    for a in "$@" "$program"; do printf " '%s'" "$a"; done
    echo ' "$@"'
  } >"$run"
  chmod +x "$run"
fi
# No "-" in it: help2man writes that as "\-".
home=/nonexistenthome
# help2man dates the page from SOURCE_DATE_EPOCH when set, so a rebuild gives the same page.
# Written to a file first: a help2man that fails must fail the build, not leave an empty page.
HOME=$home XDG_STATE_HOME= help2man --no-info --section=1 --name="$summary" --include="$include" \
  --source=funsetup --manual="funsetup" "$run" >"$tmp/page"
[ -s "$tmp/page" ] || { echo "make-man.sh: help2man wrote nothing for $program" >&2; exit 1; }
sed "s#$home#~#g" "$tmp/page" | gzip -9n >"$out.tmp"
mv "$out.tmp" "$out"
