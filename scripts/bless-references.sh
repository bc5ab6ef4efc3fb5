#!/usr/bin/env bash
# Renders the program's screens afresh and writes them as the reference images in
# tests/app/reference/, after a change to the look that is meant. Review the new pictures
# (git diff shows which changed) before committing them.
#   scripts/bless-references.sh [BUILD_DIR]   (default build/test; JOBS=N limits the build)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/test}
cmake -S . -B "$dir" >/dev/null
cmake --build "$dir" -j"${JOBS:-$(nproc)}" --target app_tests
FUNSETUP_BLESS_REFERENCES=1 "$dir/bin/app_tests" --gtest_filter='Screens/ReferenceImageTest.*'
git status --short tests/app/reference
