// One window message seen on the bus, and its line for `funsetup-ctl monitor`:
//   MSG_MCUSET item=fm_sens value=12 from :1.7 to :1.3 post hwnd=65536
// or, with --json, one object a line.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

namespace ctl {

struct BusMessage {
  enum class Via { Send, Post, Broadcast };  // SendMessage, PostMessage, the Broadcast signal
  Via via = Via::Post;
  std::string from;
  std::string to;  // "" for the Broadcast signal
  UINT hwnd = 0;   // the receiver's handle; 0xFFFF every top-level window of it
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// "MSG_MCUSET", or "" for a number the protocol does not name.
const char* MessageName(UINT message);
std::string FormatText(const BusMessage& m);
std::string FormatJson(const BusMessage& m);

}  // namespace ctl
