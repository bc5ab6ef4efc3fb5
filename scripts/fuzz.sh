#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in build/fuzz and runs each one for a while.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOF'
Usage: scripts/fuzz.sh [--grow] [SECONDS] [TARGET...]

Configures and builds build/fuzz with clang (-DFUNSETUP_FUZZ=ON -DFUNSETUP_WERROR=ON), then runs
each fuzz target for SECONDS (default 20), all at once, each on a copy of its corpus from
fuzz/corpus/<target>/ in build/fuzz/fuzz-run/; the tree's corpus is never changed by a plain run.
Prints one line per target: its name, how many inputs it ran, and "clean" or the file holding the
input that crashed, leaked or tripped a sanitizer or a check. Exits 1 if any target did.

  --grow     after a clean run, merge the inputs that reached new code into fuzz/corpus/<target>/
             (libFuzzer -merge=1), for a longer run on purpose: scripts/fuzz.sh --grow 600
  TARGET     only these targets (default: every *_fuzz.cpp in fuzz/)
  --help     this text
  --version  the script's version

A crash input replays with:  build/fuzz/bin/<target> <crash file>
Logs of the last run: build/fuzz/fuzz-run/<target>.log
EOF
}

grow=0
seconds=20
targets=()
for arg in "$@"; do
  case "$arg" in
    --help|-h) usage; exit 0 ;;
    --version) echo "fuzz.sh 1"; exit 0 ;;
    --grow) grow=1 ;;
    ''|*[!0-9]*)
      if [[ -f "fuzz/$arg.cpp" ]]; then targets+=("$arg")
      else echo "fuzz.sh: unknown argument or target '$arg' (see --help)" >&2; exit 2; fi ;;
    *) seconds=$arg ;;
  esac
done
if (( seconds < 1 )); then echo "fuzz.sh: SECONDS must be at least 1" >&2; exit 2; fi
if (( ${#targets[@]} == 0 )); then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

build=build/fuzz
cmake -S . -B "$build" -DFUNSETUP_FUZZ=ON -DFUNSETUP_WERROR=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

run="$build/fuzz-run"
rm -rf "$run"
mkdir -p "$run"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp

for t in "${targets[@]}"; do
  mkdir -p "$run/$t/corpus" "$run/$t/artifacts"
  if [[ -d "fuzz/corpus/$t" ]]; then cp -r "fuzz/corpus/$t/." "$run/$t/corpus/"; fi
  # An input that takes seconds is a hang: libFuzzer reports it as a timeout file.
  "$build/bin/$t" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$run/$t/artifacts/" "$run/$t/corpus" >"$run/$t.log" 2>&1 &
  echo $! >"$run/$t.pid"
done

failed=0
for t in "${targets[@]}"; do
  status=0
  wait "$(cat "$run/$t.pid")" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/$t.log" | tail -1)
  found=$(find "$run/$t/artifacts" -type f | head -1)
  if (( status == 0 )) && [[ -z "$found" ]] && ! grep -q "ERROR: .*Sanitizer" "$run/$t.log"; then
    verdict=clean
  else
    failed=1
    verdict=${found:-"failed with status $status, see $run/$t.log"}
  fi
  printf '%-22s %12s runs  %s\n' "$t" "${runs:-?}" "$verdict"
done

if (( failed )); then exit 1; fi
if (( grow )); then
  for t in "${targets[@]}"; do
    mkdir -p "fuzz/corpus/$t"
    before=$(find "fuzz/corpus/$t" -type f | wc -l)
    "$build/bin/$t" -merge=1 "fuzz/corpus/$t" "$run/$t/corpus" >"$run/$t.merge.log" 2>&1
    after=$(find "fuzz/corpus/$t" -type f | wc -l)
    echo "$t: corpus $before -> $after inputs"
  done
fi
