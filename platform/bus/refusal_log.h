// The debug lines for messages refused from outside. Any process on the bus can send them as fast as
// it likes, so each sender gets a few lines a second; the rest are counted, and the count is said
// with that sender's next line.
#pragma once

#include <chrono>
#include <map>
#include <string>

namespace bus {

class RefusalLog {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kLinesPerSecond = 10;
  static constexpr size_t kMaxSenders = 256;

  // Whether a refusal from sender at now gets its line; then *unlogged is how many of its refusals
  // went without one since its last line.
  bool Admit(const std::string& sender, Clock::time_point now, unsigned* unlogged);

 private:
  struct Sender {
    Clock::time_point since;  // start of its current second
    int lines = 0;            // said in it
    unsigned unlogged = 0;
  };
  std::map<std::string, Sender> m_senders;
};

// Prints line for a refusal from sender, within the process's RefusalLog, preceded by the count of
// that sender's refusals that were not printed.
void SayRefused(const std::string& sender, const std::u16string& line);
// Every sender's ration starts afresh (the fuzz target, which checks each refusal's line).
void ForgetRefusals();

}  // namespace bus
