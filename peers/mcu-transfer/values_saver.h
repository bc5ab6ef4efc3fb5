// Writes the MCU values durably off the send path: a set only marks them unsaved, and
// the write happens from the loop once the sets have paused for the quiet time (or,
// under a steady stream, once the oldest unsaved set is twenty quiet times or a second old), so a
// burst of sets costs one write and a sender never waits for this process's disk.
#pragma once

#include <chrono>

#include "peers/mcu-transfer/mcu_values.h"
#include "peers/mcu-transfer/message_log.h"

namespace mcu {

class ValuesSaver {
 public:
  ValuesSaver(McuValues& values, MessageLog& log, int quietMs);
  ~ValuesSaver();
  ValuesSaver(const ValuesSaver&) = delete;
  ValuesSaver& operator=(const ValuesSaver&) = delete;

  // A set was stored: schedule a write.
  void Changed();
  // Writes now if anything is unsaved (a clean exit calls this).
  void Flush();

 private:
  using Clock = std::chrono::steady_clock;
  void Arm(Clock::time_point at);
  void OnTimer();

  McuValues& m_values;
  MessageLog& m_log;
  Clock::duration m_quiet;
  Clock::duration m_longest;
  int m_timer = -1;
  bool m_armed = false;
  Clock::time_point m_first{};
  Clock::time_point m_last{};
};

}  // namespace mcu
