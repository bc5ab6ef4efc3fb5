// Cuts power at every call of Save and of the repairs in Load, from several
// starting states, and loads every disk state the cut can leave behind. The
// record that loads must be the one before the operation or the one it was
// writing, and loading again must change nothing. A load must also keep the
// bytes of every copy it found, at its name or set aside as damaged. The
// tests assert on the outcome; bench/settings prints it as a census.
#pragma once

#include "tests/settings/mem_fs.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace settings_test {

struct StartState {
  const char* name;
  std::function<memfs::MemFs()> build;
};

std::span<const StartState> PowerLossStartStates();

// TruncateInPlaceSave is the save as first described: truncate the primary in
// place, write it, copy it over the backup the same way, flush nothing. It is
// kept only to show that the harness catches what it is meant to.
enum class Operation { Load, Save, TruncateInPlaceSave };
const char* NameOf(Operation op);

struct Outcome {
  size_t cutPoints = 0;
  size_t crashStates = 0;
  size_t lost = 0;
  std::string calls;                  // the operation's calls, in order
  std::vector<std::string> failures;  // each lost state: where the cut fell and the disk left behind
};

Outcome CutEverywhere(const StartState& start, Operation op);

}  // namespace settings_test
