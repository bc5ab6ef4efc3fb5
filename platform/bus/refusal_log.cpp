/*
 * Rations refusal lines per sender in one-second windows and tracks how many senders still owe a
 * count of unlogged ones. SayRefused goes through Admit and prints any owed count before the line
 * itself, while SayUnlogged prints the counts of senders whose second is over. They share one
 * process-wide log that has no lock of its own.
 */
#include "platform/bus/refusal_log.h"

#include "platform/base/utf.h"
#include "platform/dbg/dbg.h"

namespace bus {

bool RefusalLog::Admit(const std::string& sender, Clock::time_point now, unsigned* unlogged) {
  auto it = m_senders.find(sender);
  if (it == m_senders.end()) {
    if (m_senders.size() >= kMaxSenders) {
      // Keep only senders with a count still to be said; the others start afresh if they come back.
      for (auto s = m_senders.begin(); s != m_senders.end();) s = s->second.unlogged ? std::next(s) : m_senders.erase(s);
      if (m_senders.size() >= kMaxSenders) {
        // Every sender left here owes a count; dropping them loses those counts, so m_waiting must
        // return to 0 with them.
        m_senders.clear();
        m_waiting = 0;
      }
    }
    it = m_senders.emplace(sender, Sender{now, 0, 0}).first;
  }
  Sender& s = it->second;
  if (now - s.since >= std::chrono::seconds(1)) {
    s.since = now;
    s.lines = 0;
  }
  if (s.lines >= kLinesPerSecond) {
    // Only the step from 0 makes a sender a waiting one: refusals 11 to 13 within a second leave
    // unlogged at 3 but add just 1 to m_waiting.
    if (s.unlogged++ == 0) ++m_waiting;
    return false;
  }
  ++s.lines;
  *unlogged = s.unlogged;
  if (s.unlogged != 0) --m_waiting;
  s.unlogged = 0;
  return true;
}

namespace {

constexpr char16_t kUnloggedLine[] = u"bus: %u more refusals from %s were not logged\n";

RefusalLog& TheLog() {
  static RefusalLog log;
  return log;
}

}  // namespace

void ForgetRefusals() { TheLog() = RefusalLog(); }

bool AnyUnlogged() { return TheLog().AnyUnlogged(); }

bool SayUnlogged() {
  RefusalLog& log = TheLog();
  log.TakeUnlogged(RefusalLog::Clock::now(), [](const std::string& sender, unsigned n) {
    NKDbgPrintfW(kUnloggedLine, n, utf::FromUtf8(sender).c_str());
  });
  return log.AnyUnlogged();
}

void SayRefused(const std::string& sender, const std::u16string& line) {
  RefusalLog& log = TheLog();
  unsigned unlogged = 0;
  if (!log.Admit(sender, RefusalLog::Clock::now(), &unlogged)) return;
  if (unlogged)
    NKDbgPrintfW(kUnloggedLine, unlogged, utf::FromUtf8(sender).c_str());
  NKDbgPrintfW(u"%s", line.c_str());
}

}  // namespace bus
