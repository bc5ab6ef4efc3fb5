// Between the caller and its helper program funsetup-areacode, which makes the one
// SetAreaCode call in a process of its own: a library that crashes, exits or hangs
// takes only the helper with it.
//
// The helper is started as "funsetup-areacode --lib-dir DIR", reads the number's
// bytes (without the NUL) from stdin up to end of file, and answers on descriptor 3,
// one line a record: any number of "debug <text>" (the loader's own debug lines),
// then exactly one "result <word>". stdout and the exit status are not the answer:
// the library shares them and could write there. A caller that gives up closes its end
// of descriptor 3; the helper then ends every process it started, and itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace machineno {

enum class AreaCodeResult { kSet, kFailed, kMissing, kNoExport, kEmpty };

inline constexpr char kAreaCodeHelperName[] = "funsetup-areacode";
inline constexpr int kResultFd = 3;
// The number travels in one pipe write, so it never blocks.
inline constexpr size_t kMaxNumberBytes = 512;
// More than any honest helper says: the helper relays at most this much of the library's answer,
// and the caller reads at most this much (an answer that reaches it is garbled); the rest of
// either is read and dropped, so the writer cannot block.
inline constexpr size_t kMaxAnswerBytes = 64 * 1024;
// How long the helper may take to end what the library started once the call is over; the
// caller waits twice that for the helper itself. More only for a process the kernel holds in an
// uninterruptible wait, which dies as soon as it wakes.
inline constexpr int kEndProcessesMs = 500;

inline constexpr std::string_view kDebugRecord = "debug ";
inline constexpr std::string_view kResultRecord = "result ";

struct ResultWord {
  AreaCodeResult result;
  std::string_view word;
};
inline constexpr ResultWord kResultWords[] = {
    {AreaCodeResult::kSet, "set"},           {AreaCodeResult::kFailed, "failed"},
    {AreaCodeResult::kMissing, "missing"},   {AreaCodeResult::kNoExport, "noexport"},
    {AreaCodeResult::kEmpty, "empty"},
};

// A result's word in the helper's record; "failed" for a value outside the table.
constexpr std::string_view ResultWordOf(AreaCodeResult result) {
  for (const ResultWord& w : kResultWords)
    if (w.result == result) return w.word;
  return "failed";
}

}  // namespace machineno
