// Reading a SendMessage or PostMessage call that another process made on our windows object. It
// needs no connection, so the decision can be checked on any message.
#pragma once

#include <systemd/sd-bus.h>

#include <string>

#include "platform/base/wintypes.h"

namespace bus {

struct IncomingCall {
  std::string sender;
  HWND hwnd = 0;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Reads the call's (hwnd, msg, wParam, lParam): <0 on a malformed call or a refusal (then *error says
// which), 1 when the message is let in. how ("send", "post") names the call in the refusal's debug line.
int ReadIncomingCall(sd_bus_message* m, const char16_t* how, IncomingCall* in, sd_bus_error* error);

}  // namespace bus
