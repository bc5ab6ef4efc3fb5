// One line per message the stand-in receives and per reply it makes, flushed at
// once so that a test can read the file while the program runs:
//   recv 0x9780 1 78 :1.7        message, wParam, lParam, sender's unique bus name
//   reply post 1 78              how, item, value ("pending" when the dialog is not found yet)
#pragma once

#include <cstdio>
#include <string>

#include "platform/base/wintypes.h"

namespace mcu {

class MessageLog {
 public:
  explicit MessageLog(const std::string& path);  // empty: logs nothing
  ~MessageLog();
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  void Received(UINT msg, WPARAM wParam, LPARAM lParam, const std::string& sender);
  void Replied(const char* how, WPARAM item, LPARAM value);
  void Note(const std::string& text);

 private:
  void Line(const std::string& text);
  std::FILE* m_file = nullptr;
};

}  // namespace mcu
