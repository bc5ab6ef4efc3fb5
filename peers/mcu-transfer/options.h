// The stand-in's command line.
#pragma once

#include <string>

namespace mcu {

enum class ReplyMode { Post, Send, None };

struct Options {
  std::string root;  // empty: the unit's default root, as the dialog's
  ReplyMode reply = ReplyMode::Post;
  bool wrongTuner = false;
  int delayMs = 0;
  std::string logPath;  // empty: no log
  int busTimeoutMs = 0;  // 0: the bus layer's default
  int saveDelayMs = 50;  // quiet time after the last set before the values are written
  bool help = false;
  bool version = false;
};

// false with a message in *error for anything it does not know.
bool ParseOptions(int argc, const char* const* argv, Options* out, std::string* error);
const char* Usage();

}  // namespace mcu
