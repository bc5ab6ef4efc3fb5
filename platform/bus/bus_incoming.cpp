// What other processes call on our windows object. A sent message is only recorded here and
// run later (bus_pump.cpp); a posted one goes straight to the queue.
#include <algorithm>

#include "platform/base/utf.h"
#include "platform/bus/accepted.h"
#include "platform/bus/bus_incoming.h"
#include "platform/bus/bus_windows.h"
#include "platform/bus/refusal_log.h"
#include "platform/dbg/dbg.h"

namespace bus {

namespace {

bool IsLocalTopLevel(HWND hwnd) {
  std::vector<HWND> top = GetTopLevelWindows();
  return std::find(top.begin(), top.end(), hwnd) != top.end();
}

}  // namespace

int ReadIncomingCall(sd_bus_message* m, const char16_t* how, IncomingCall* in, sd_bus_error* error) {
  uint32_t hwnd, msg, wParam;
  int32_t lParam;
  int r = sd_bus_message_read(m, "uuui", &hwnd, &msg, &wParam, &lParam);
  if (r < 0) return r;
  const char* sender = sd_bus_message_get_sender(m);  // set by the daemon, not by the caller
  std::string from = sender ? sender : "";
  if (from.empty()) return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "a message without a sender");
  // Refusals are errors, so a caller can tell them from a window's result of 0. Their lines are
  // rationed per sender (refusal_log.h).
  if (!IsAcceptedFromOutside(msg)) {
    SayRefused(from, dbg::Format(u"bus: dropped %s 0x%X to %d from %s: not accepted from outside\n", how, msg, hwnd,
                                 utf::FromUtf8(from).c_str()));
    return sd_bus_error_setf(error, SD_BUS_ERROR_ACCESS_DENIED, "message 0x%X is not accepted from outside", msg);
  }
  if (hwnd != HWND_BROADCAST && !IsLocalTopLevel(hwnd)) {
    SayRefused(from, dbg::Format(u"bus: dropped %s 0x%X to %d from %s: no such top-level window\n", how, msg, hwnd,
                                 utf::FromUtf8(from).c_str()));
    return sd_bus_error_setf(error, SD_BUS_ERROR_UNKNOWN_OBJECT, "no top-level window %u", hwnd);
  }
  *in = IncomingCall{std::move(from), hwnd, msg, wParam, lParam};
  return 1;
}

int BusWindows::ReadIncoming(sd_bus_message* m, const char16_t* how, Incoming* in, sd_bus_error* error) {
  IncomingCall call;
  if (int r = ReadIncomingCall(m, how, &call, error); r < 0) return r;
  *in = Incoming{nullptr, m_peers.IdOf(call.sender), call.hwnd, call.msg, call.wParam, call.lParam};
  return 1;
}

int BusWindows::OnSendMessage(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  auto* self = static_cast<BusWindows*>(userdata);
  Incoming in{};
  // A refusal is answered at once by sd-bus with the error, so the sender does not wait.
  if (int r = self->ReadIncoming(m, u"send", &in, error); r < 0) return r;
  in.call.reset(sd_bus_message_ref(m));
  self->m_pending.push_back(std::move(in));
  return 1;
}

int BusWindows::OnPostMessage(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  auto* self = static_cast<BusWindows*>(userdata);
  Incoming in{};
  // sd-bus sends neither the error nor the empty return for the usual no-reply call.
  if (int r = self->ReadIncoming(m, u"post", &in, error); r < 0) return r;
  DeliverPostedMessage(in.source, in.hwnd, in.msg, in.wParam, in.lParam);
  int r = sd_bus_reply_method_return(m, "");
  return r < 0 ? r : 1;
}

int BusWindows::OnListWindows(sd_bus_message* m, void*, sd_bus_error*) {
  sd_bus_message* made = nullptr;
  int r = sd_bus_message_new_method_return(m, &made);
  Message reply(made);
  if (r >= 0) r = sd_bus_message_open_container(made, 'a', "(us)");
  for (HWND h : GetTopLevelWindows()) {
    if (r < 0) break;
    r = sd_bus_message_append(made, "(us)", h, utf::ToUtf8(GetWindowTextW(h)).c_str());
  }
  if (r >= 0) r = sd_bus_message_close_container(made);
  if (r >= 0) r = sd_bus_send(nullptr, made, nullptr);
  return r < 0 ? r : 1;
}

int BusWindows::OnWindowsChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* self = static_cast<BusWindows*>(userdata);
  const char* sender = sd_bus_message_get_sender(m);
  if (!sender || self->m_unique == sender) return 0;
  DWORD id = self->m_peers.IdOf(sender);
  self->m_changed.push_back(id);
  self->StartListing(id);
  return 0;
}

}  // namespace bus
