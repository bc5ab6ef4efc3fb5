#include "peers/mcu-transfer/message_log.h"

namespace mcu {

MessageLog::MessageLog(const std::string& path) {
  if (!path.empty()) file_ = std::fopen(path.c_str(), "a");
}

MessageLog::~MessageLog() {
  if (file_) std::fclose(file_);
}

void MessageLog::Line(const std::string& text) {
  if (!file_) return;
  std::fputs(text.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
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
