/*
 * Turns one decoded bus message into a line of text or a JSON object for the monitor's output.
 * Both formatters look up the message name first and then word the two parameters by message: MCU
 * item messages get an item name, while unknown numbers stay visible as numbers. Nothing here
 * keeps state or touches the bus.
 */
#include "tools/funsetup-ctl/monitor_format.h"

#include <cstdio>

#include "mcu/mcu_protocol.h"
#include "platform/win/messages.h"
#include "tools/funsetup-ctl/json_text.h"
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

// Pads to at least four digits and never cuts: 0x12 prints as 0x0012, 0x12345 as 0x12345.
std::string Hex(UINT v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04x", v);
  return buf;
}

bool IsMcuItemMessage(UINT message) { return message == MSG_MCUSET || message == MSG_MCUSETRETURN; }

}  // namespace

// Returns "" and not null for an unknown number, because both formatters build a std::string
// straight from the result.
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
    // MCU_QUERY is special only in a request. The same number in a MSG_MCUSETRETURN is printed as
    // an ordinary value.
    const bool query = m.message == MSG_MCUSET && m.lParam == MCU_QUERY;
    line += " value=" + (query ? std::string("query") : std::to_string(m.lParam));
  } else if (m.message == MSG_RDS_CHANGED) {
    line += std::string(" rds=") + (m.wParam ? "on" : "off") + " lparam=" + std::to_string(m.lParam);
  } else {
    line += " wparam=" + std::to_string(m.wParam) + " lparam=" + std::to_string(m.lParam);
  }
  line += " from " + m.from;
  // A broadcast has no single receiver, so both the destination and, further down, the handle are
  // left out.
  if (m.via != BusMessage::Via::Broadcast) line += " to " + m.to;
  line += std::string(" ") + ViaName(m.via);
  if (m.via != BusMessage::Via::Broadcast)
    line += " hwnd=" + (m.hwnd == HWND_BROADCAST ? std::string("broadcast") : std::to_string(m.hwnd));
  return line;
}

// The values in the list are already JSON text, so strings pass through JsonString and numbers go
// in bare. The raw wparam and lparam are present even when item repeats the first by name.
std::string FormatJson(const BusMessage& m) {
  const std::string name = MessageName(m.message);
  std::vector<std::pair<std::string, std::string>> j = {
      {"message", name.empty() ? "null" : JsonString(name)},
      {"number", std::to_string(m.message)},
      {"wparam", std::to_string(m.wParam)},
      {"lparam", std::to_string(m.lParam)},
  };
  if (IsMcuItemMessage(m.message)) {
    const char* item = McuItemName(m.wParam);
    j.emplace_back("item", item ? JsonString(item) : "null");
    // Only a request can be a query, so an answer has no "query" member at all.
    if (m.message == MSG_MCUSET) j.emplace_back("query", JsonBool(m.lParam == MCU_QUERY));
  }
  // Bus names are the daemon's; a monitor still escapes what it did not write.
  j.emplace_back("from", JsonString(m.from));
  if (m.via != BusMessage::Via::Broadcast) {
    j.emplace_back("to", JsonString(m.to));
    j.emplace_back("hwnd", std::to_string(m.hwnd));
  }
  j.emplace_back("via", JsonString(ViaName(m.via)));
  return JsonObject(j);
}

}  // namespace ctl
