// The debug lines for messages refused from outside. Any process on the bus can send them as fast as
// it likes, so each sender gets a few lines a second; the rest are counted, and the count is said
// with that sender's next line, or once its second is over (the bus layer's timer, SayUnlogged).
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
  // Calls say(sender, count) for each sender whose second is over with refusals not logged, and
  // clears those counts.
  template <class Say>
  void TakeUnlogged(Clock::time_point now, Say say) {
    for (auto& [sender, s] : m_senders)
      if (s.unlogged && now - s.since >= std::chrono::seconds(1)) {
        say(sender, s.unlogged);
        s.unlogged = 0;
        --m_waiting;
      }
  }
  bool AnyUnlogged() const { return m_waiting > 0; }

 private:
  struct Sender {
    Clock::time_point since;  // start of its current second
    int lines = 0;            // said in it
    unsigned unlogged = 0;
  };
  std::map<std::string, Sender> m_senders;
  size_t m_waiting = 0;  // senders whose unlogged count is not 0, so a wake-up need not walk them all
};

// Prints line for a refusal from sender, within the process's RefusalLog, preceded by the count of
// that sender's refusals that were not printed.
void SayRefused(const std::string& sender, const std::u16string& line);
// Says the counts of the senders whose second is over; true while some count is still to be said.
bool SayUnlogged();
bool AnyUnlogged();
// Every sender's ration starts afresh (the fuzz target, which checks each refusal's line).
void ForgetRefusals();

}  // namespace bus
