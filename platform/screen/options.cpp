/*
 * Turns command-line words into a ScreenOptions. ParseOptions fills a copy of the caller's options
 * and stores it back once the whole line has parsed, so a failed parse leaves *out untouched.
 * Fields without a flag here keep what the caller put in them, and a repeated option takes its
 * last value.
 */
#include <cstdlib>
#include <cstring>

#include "platform/screen/screen.h"

namespace screen {

namespace {

constexpr int kMaxSide = 16384;

bool ParseSize(const char* text, int* w, int* h) {
  char* end = nullptr;
  long a = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* second = end + 1;
  long b = std::strtol(second, &end, 10);
  if (end == second || *end != '\0') return false;
  // strtol clamps an overflowing number to the limits of long, so this range test turns those away
  // too, before the casts to int.
  if (a <= 0 || b <= 0 || a > kMaxSide || b > kMaxSide) return false;
  *w = static_cast<int>(a);
  *h = static_cast<int>(b);
  return true;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, ScreenOptions* out, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  ScreenOptions opts = *out;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--screen") {
      if (!hasValue || !ParseSize(argv[i + 1], &opts.width, &opts.height))
        return fail("--screen wants WIDTHxHEIGHT, such as 800x480");
      ++i;
    } else if (arg == "--fullscreen") {
      opts.fullscreen = true;
    } else if (arg == "--headless") {
      opts.headless = true;
    } else if (arg == "--screenshot") {
      if (!hasValue || argv[i + 1][0] == '\0') return fail("--screenshot wants a file name");
      opts.screenshotPath = argv[++i];
    } else {
      return fail("unknown option " + arg);
    }
  }
  *out = opts;
  return true;
}

}  // namespace screen
