/*
 * Builds outgoing sd-bus messages and reads names and window lists out of replies. The builders
 * return an owning Message, null if a step fails, and send nothing themselves. The readers borrow
 * the reply and advance its read position, so a reply is meant to be read once.
 */
#include "platform/bus/wire.h"

#include <cstring>

#include "platform/base/utf.h"
#include "platform/bus/names.h"

namespace bus {

std::u16string ErrorText(int negErrno) { return utf::FromUtf8(std::strerror(-negErrno)); }

// A unique name has to fit into one element of a well-known name, so ':' is dropped and '.'
// becomes '_'. The leading U is needed because such an element may not start with a digit.
std::string WellKnownNameFor(const std::string& unique) {
  std::string element = "U";
  for (char c : unique) {
    if (c == ':') continue;
    element += (c == '.') ? '_' : c;
  }
  return std::string(kNamePrefix) + "." + element;
}

namespace {

Message NewCall(sd_bus* bus, const std::string& dest, const char* member) {
  sd_bus_message* m = nullptr;
  if (sd_bus_message_new_method_call(bus, &m, dest.c_str(), kObjectPath, kInterface, member) < 0) return nullptr;
  return Message(m);
}

}  // namespace

Message NewWindowMessage(sd_bus* bus, const std::string& dest, WindowCall how, HWND hwnd, UINT msg, WPARAM wParam,
                         LPARAM lParam) {
  Message m = NewCall(bus, dest, how == WindowCall::kPost ? "PostMessage" : "SendMessage");
  // A null m gives r = -1, which skips the remaining step and returns null.
  int r = m ? sd_bus_message_append(m.get(), "uuui", hwnd, msg, wParam, lParam) : -1;
  if (r >= 0 && how == WindowCall::kPost) r = sd_bus_message_set_expect_reply(m.get(), 0);
  return r >= 0 ? std::move(m) : nullptr;
}

Message NewDaemonCall(sd_bus* bus, const char* member, const std::string& arg) {
  sd_bus_message* m = nullptr;
  if (sd_bus_message_new_method_call(bus, &m, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     member) < 0)
    return nullptr;
  // Takes ownership before the append, so a failed append still frees the message.
  Message owned(m);
  return sd_bus_message_append(m, "s", arg.c_str()) >= 0 ? std::move(owned) : nullptr;
}

Message NewBroadcastSignal(sd_bus* bus, UINT msg, WPARAM wParam, LPARAM lParam) {
  sd_bus_message* m = nullptr;
  if (sd_bus_message_new_signal(bus, &m, kObjectPath, kInterface, "Broadcast") < 0) return nullptr;
  Message owned(m);
  return sd_bus_message_append(m, "uui", msg, wParam, lParam) >= 0 ? std::move(owned) : nullptr;
}

std::vector<std::string> ReadNames(sd_bus_message* reply) {
  std::vector<std::string> names;
  if (!reply || sd_bus_message_is_method_error(reply, nullptr)) return names;
  if (sd_bus_message_has_signature(reply, "s")) {
    const char* n = nullptr;
    if (sd_bus_message_read(reply, "s", &n) > 0 && n) names.emplace_back(n);
    return names;
  }
  if (sd_bus_message_enter_container(reply, 'a', "s") < 0) return names;
  const char* n = nullptr;
  while (sd_bus_message_read(reply, "s", &n) > 0) names.emplace_back(n);
  return names;
}

Message NewListWindows(sd_bus* bus, const std::string& dest) { return NewCall(bus, dest, "ListWindows"); }

bool ReadWindowList(sd_bus_message* reply, const std::function<bool(HWND, const char*)>& visit) {
  if (!reply || sd_bus_message_is_method_error(reply, nullptr)) return false;
  if (sd_bus_message_enter_container(reply, 'a', "(us)") < 0) return false;
  uint32_t h;
  const char* title;
  // A title of 257 bytes fails the length test, so visit is not called and the loop goes on, with
  // n counting the entry. The title points into the message: visit must copy what it wants to
  // keep. Stopping early through visit still counts as a list that was read.
  for (size_t n = 0; n < kMaxListedWindows && sd_bus_message_read(reply, "(us)", &h, &title) > 0; ++n)
    if (std::strlen(title) <= kMaxTitleBytes && !visit(h, title)) break;
  return true;
}

}  // namespace bus
