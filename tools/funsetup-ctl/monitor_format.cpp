#include "tools/funsetup-ctl/monitor_format.h"

#include <cstdio>

#include "mcu/mcu_protocol.h"
#include "platform/win/messages.h"
#include "tools/funsetup-ctl/mcu_items.h"

namespace ctl {
namespace {

const char* ViaName(BusMessage::Via via) {
  switch (via) {
    case BusMessage::Via::Send:
      return "send";
    case BusMessage::Via::Post:
      return "post";
    case BusMessage::Via::Broadcast:
      return "broadcast";
  }
  return "?";
}

std::string Hex(UINT v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04x", v);
  return buf;
}

bool IsMcuItemMessage(UINT message) { return message == MSG_MCUSET || message == MSG_MCUSETRETURN; }

// Unique and well-known bus names hold no quote or backslash, but a monitor shows what others send.
std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

const char* MessageName(UINT message) {
  for (const mcu::MessageName& n : mcu::kMessageNames)
    if (n.message == message) return n.name;
  return "";
}

std::string FormatText(const BusMessage& m) {
  const std::string name = MessageName(m.message);
  std::string line = name.empty() ? Hex(m.message) : name;
  if (IsMcuItemMessage(m.message)) {
    const char* item = McuItemName(m.wParam);
    line += " item=" + (item ? std::string(item) : std::to_string(m.wParam));
    const bool query = m.message == MSG_MCUSET && m.lParam == MCU_QUERY;
    line += " value=" + (query ? std::string("query") : std::to_string(m.lParam));
  } else if (m.message == MSG_RDS_CHANGED) {
    line += std::string(" rds=") + (m.wParam ? "on" : "off") + " lparam=" + std::to_string(m.lParam);
  } else {
    line += " wparam=" + std::to_string(m.wParam) + " lparam=" + std::to_string(m.lParam);
  }
  line += " from " + m.from;
  if (m.via != BusMessage::Via::Broadcast) line += " to " + m.to;
  line += std::string(" ") + ViaName(m.via);
  if (m.via != BusMessage::Via::Broadcast)
    line += " hwnd=" + (m.hwnd == HWND_BROADCAST ? std::string("broadcast") : std::to_string(m.hwnd));
  return line;
}

std::string FormatJson(const BusMessage& m) {
  const std::string name = MessageName(m.message);
  std::string j = "{\"message\":" + (name.empty() ? std::string("null") : JsonString(name)) +
                  ",\"number\":" + std::to_string(m.message) + ",\"wparam\":" + std::to_string(m.wParam) +
                  ",\"lparam\":" + std::to_string(m.lParam);
  if (IsMcuItemMessage(m.message)) {
    const char* item = McuItemName(m.wParam);
    j += ",\"item\":" + (item ? JsonString(item) : std::string("null"));
    if (m.message == MSG_MCUSET) j += std::string(",\"query\":") + (m.lParam == MCU_QUERY ? "true" : "false");
  }
  j += ",\"from\":" + JsonString(m.from);
  if (m.via != BusMessage::Via::Broadcast) j += ",\"to\":" + JsonString(m.to) + ",\"hwnd\":" + std::to_string(m.hwnd);
  j += ",\"via\":" + JsonString(ViaName(m.via)) + "}";
  return j;
}

}  // namespace ctl
