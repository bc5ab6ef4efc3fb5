/*
 * Appends events to a text file, one line each, flushed at once; the public calls format their
 * text and pass it to Line, which does nothing without an open file.
 */
#include "peers/mcu-transfer/message_log.h"

namespace mcu {

MessageLog::MessageLog(const std::string& path) {
  // If the open fails, m_file stays null and logging is silently off.
  if (!path.empty()) m_file = std::fopen(path.c_str(), "a");
}

MessageLog::~MessageLog() {
  if (m_file) std::fclose(m_file);
}

void MessageLog::Line(const std::string& text) {
  if (!m_file) return;
  std::fputs(text.c_str(), m_file);
  std::fputc('\n', m_file);
  std::fflush(m_file);
}

void MessageLog::Received(UINT msg, WPARAM wParam, LPARAM lParam, const std::string& sender) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "recv 0x%04X %u %d ", msg, wParam, lParam);
  Line(buf + (sender.empty() ? std::string("-") : sender));
}

void MessageLog::Replied(const char* how, WPARAM item, LPARAM value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "reply %s %u %d", how, item, value);
  Line(buf);
}

void MessageLog::Note(const std::string& text) { Line(text); }

}  // namespace mcu
