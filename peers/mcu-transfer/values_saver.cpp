#include "peers/mcu-transfer/values_saver.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/win/win.h"

namespace mcu {

ValuesSaver::ValuesSaver(McuValues& values, MessageLog& log, int quietMs)
    : m_values(values),
      m_log(log),
      m_quiet(std::chrono::milliseconds(quietMs)),
      m_longest(std::max<Clock::duration>(std::chrono::milliseconds(quietMs) * 20, std::chrono::seconds(1))) {
  m_timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (m_timer >= 0) AddWaitSource(m_timer, [this] { OnTimer(); });
}

ValuesSaver::~ValuesSaver() {
  if (m_timer < 0) return;
  RemoveWaitSource(m_timer);
  ::close(m_timer);
}

void ValuesSaver::Changed() {
  if (!m_values.Unsaved()) return;
  if (m_timer < 0) {  // no timer: write at once rather than not at all
    Flush();
    return;
  }
  m_last = Clock::now();
  if (m_armed) return;  // the timer looks at m_last when it fires; no system call per set
  m_first = m_last;
  Arm(m_last + m_quiet);
}

void ValuesSaver::Arm(Clock::time_point at) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at - Clock::now()).count();
  ns = std::max<decltype(ns)>(ns, 1);  // 0 would disarm it
  itimerspec spec{};
  spec.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
  spec.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
  m_armed = ::timerfd_settime(m_timer, 0, &spec, nullptr) == 0;
  if (!m_armed) Flush();
}

void ValuesSaver::OnTimer() {
  std::uint64_t expiries = 0;
  if (::read(m_timer, &expiries, sizeof expiries) < 0) return;
  m_armed = false;
  const Clock::time_point due = std::min(m_last + m_quiet, m_first + m_longest);
  if (Clock::now() < due) {
    Arm(due);
    return;
  }
  Flush();
  // A failed write stays unsaved: try again after the longest wait, not in a loop.
  if (m_values.Unsaved()) {
    m_first = m_last = Clock::now();
    Arm(m_first + m_longest);
  }
}

void ValuesSaver::Flush() {
  if (!m_values.Unsaved()) return;
  if (m_values.Save())
    m_log.Note("saved values");
  else
    m_log.Note("could not write the values: " + m_values.LastFailure());
}

}  // namespace mcu
