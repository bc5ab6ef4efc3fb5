#include "platform/bus/bus_windows.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/utf.h"
#include "platform/bus/accepted.h"
#include "platform/bus/bus.h"
#include "platform/bus/names.h"
#include "platform/dbg/dbg.h"

namespace bus {

namespace {

std::u16string U(const std::string& s) { return utf::FromUtf8(s); }
std::u16string ErrorText(int negErrno) { return U(std::strerror(-negErrno)); }

// ":1.42" -> "org.funsetup.Windows.U1_42": unique on the bus because the unique name is.
std::string WellKnownNameFor(const std::string& unique) {
  std::string element = "U";
  for (char c : unique) {
    if (c == ':') continue;
    element += (c == '.') ? '_' : c;
  }
  return std::string(kNamePrefix) + "." + element;
}

bool IsLocalTopLevel(HWND hwnd) {
  std::vector<HWND> top = GetTopLevelWindows();
  return std::find(top.begin(), top.end(), hwnd) != top.end();
}


}  // namespace

// One outstanding method call of ours; the reply (or error) is kept until read.
struct BusWindows::Call {
  sd_bus_slot* slot = nullptr;
  sd_bus_message* reply = nullptr;
  bool parsed = false;

  Call() = default;
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  ~Call() {
    sd_bus_slot_unref(slot);  // cancels the call when no reply came
    sd_bus_message_unref(reply);
  }
  bool Done() const { return reply != nullptr; }
  bool Ok() const { return reply && !sd_bus_message_is_method_error(reply, nullptr); }

  static int OnReply(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* c = static_cast<Call*>(userdata);
    if (!c->reply) c->reply = sd_bus_message_ref(m);
    return 1;
  }
};

std::unique_ptr<BusWindows> BusWindows::Open(const std::string& address) {
  sd_bus* b = nullptr;
  int r;
  if (address.empty()) {
    r = sd_bus_open_user(&b);
  } else {
    r = sd_bus_new(&b);
    if (r >= 0) r = sd_bus_set_address(b, address.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(b, 1);
    if (r >= 0) r = sd_bus_start(b);
  }
  if (r < 0) {
    NKDbgPrintfW(u"bus: not connected (%s); only this process's windows\n", ErrorText(r).c_str());
    sd_bus_unref(b);
    return nullptr;
  }
  std::unique_ptr<BusWindows> self(new BusWindows(b));
  if (!self->Start()) return nullptr;
  return self;
}

BusWindows::BusWindows(sd_bus* b) : bus_(b) {}

bool BusWindows::Start() {
  // Arguments keep their names in the introspection data, for programs in other languages.
  static const sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD_WITH_NAMES("SendMessage", "uuui",
                               SD_BUS_PARAM(hwnd) SD_BUS_PARAM(msg) SD_BUS_PARAM(wparam) SD_BUS_PARAM(lparam),
                               "i", SD_BUS_PARAM(result), &BusWindows::OnSendMessage, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD_WITH_NAMES("PostMessage", "uuui",
                               SD_BUS_PARAM(hwnd) SD_BUS_PARAM(msg) SD_BUS_PARAM(wparam) SD_BUS_PARAM(lparam),
                               "", "", &BusWindows::OnPostMessage,
                               SD_BUS_VTABLE_UNPRIVILEGED | SD_BUS_VTABLE_METHOD_NO_REPLY),
      SD_BUS_METHOD_WITH_NAMES("ListWindows", "", "", "a(us)", SD_BUS_PARAM(windows), &BusWindows::OnListWindows,
                               SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_SIGNAL("WindowsChanged", "", 0),
      SD_BUS_VTABLE_END,
  };
  const char* unique = nullptr;
  int r = sd_bus_get_unique_name(bus_, &unique);
  if (r >= 0) {
    unique_ = unique;
    wellKnown_ = WellKnownNameFor(unique_);
    // The object first: once the name is visible, calls must find it.
    r = sd_bus_add_object_vtable(bus_, &objectSlot_, kObjectPath, kInterface, kVtable, this);
  }
  if (r >= 0) {
    std::string rule = std::string("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                   "member='NameOwnerChanged',arg0namespace='") +
                       kNamePrefix + "'";
    r = sd_bus_add_match(bus_, &ownerMatch_, rule.c_str(), &BusWindows::OnNameOwnerChanged, this);
  }
  if (r >= 0)
    r = sd_bus_match_signal(bus_, &changedMatch_, nullptr, kObjectPath, kInterface, "WindowsChanged",
                            &BusWindows::OnWindowsChanged, this);
  if (r >= 0) r = sd_bus_request_name(bus_, wellKnown_.c_str(), 0);
  if (r >= 0) r = sd_bus_get_fd(bus_);
  if (r < 0) {
    NKDbgPrintfW(u"bus: cannot set up (%s); only this process's windows\n", ErrorText(r).c_str());
    return false;
  }
  busFd_ = r;
  kickFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  AddWaitSource(busFd_, [this] { OnReadable(); });
  if (kickFd_ >= 0)
    AddWaitSource(kickFd_, [this] {
      uint64_t n;
      while (read(kickFd_, &n, sizeof n) > 0) {
      }
      OnReadable();
    });
  NKDbgPrintfW(u"bus: %s as %s\n", U(unique_).c_str(), U(wellKnown_).c_str());
  return true;
}

BusWindows::~BusWindows() {
  if (busFd_ >= 0) RemoveWaitSource(busFd_);
  if (kickFd_ >= 0) {
    RemoveWaitSource(kickFd_);
    close(kickFd_);
  }
  for (Incoming& p : pending_) sd_bus_message_unref(p.call);
  sd_bus_slot_unref(changedMatch_);
  sd_bus_slot_unref(ownerMatch_);
  sd_bus_slot_unref(objectSlot_);
  if (bus_) sd_bus_flush_close_unref(bus_);
}

BusWindows::Clock::time_point BusWindows::Deadline() const {
  return Clock::now() + std::chrono::milliseconds(SendTimeoutMs());
}

// --- driving the connection -------------------------------------------------------

bool BusWindows::Drain() {
  if (broken_) return false;
  for (;;) {
    int r = sd_bus_process(bus_, nullptr);
    if (r < 0) {
      Broken(r);
      return false;
    }
    if (r == 0) return true;
  }
}

void BusWindows::Broken(int error) {
  if (broken_) return;
  broken_ = true;
  NKDbgPrintfW(u"bus: connection lost (%s)\n", ErrorText(error).c_str());
  // A hung-up socket stays readable; leaving it in the loop would spin.
  if (busFd_ >= 0) RemoveWaitSource(busFd_);
  busFd_ = -1;
}

void BusWindows::RunDeferred() {
  while (!pending_.empty()) {
    Incoming p = pending_.front();
    pending_.pop_front();
    LRESULT result = DeliverSentMessage(p.source, p.hwnd, p.msg, p.wParam, p.lParam);
    if (!broken_) {
      sd_bus_reply_method_return(p.call, "i", result);
      sd_bus_flush(bus_);
    }
    sd_bus_message_unref(p.call);
  }
  while (!changed_.empty()) {
    DWORD id = changed_.front();
    changed_.pop_front();
    if (changedHook_) {
      std::function<void(DWORD)> hook = changedHook_;
      hook(id);
    }
  }
}

void BusWindows::OnReadable() {
  Drain();
  RunDeferred();
}

void BusWindows::Kick() {
  uint64_t one = 1;
  if (kickFd_ >= 0 && write(kickFd_, &one, sizeof one) < 0) {
    // Only fails when the counter is full, and then a wake-up is pending anyway.
  }
}

bool BusWindows::WaitFor(const std::function<bool()>& done, Clock::time_point deadline, bool runSends) {
  bool ok = false;
  for (;;) {
    if (!Drain()) break;
    if (runSends) RunDeferred();
    if (done()) {
      ok = true;
      break;
    }
    auto now = Clock::now();
    if (now >= deadline) break;
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
    int r = sd_bus_wait(bus_, static_cast<uint64_t>(us));
    if (r < 0 && r != -EINTR) {
      Broken(r);
      break;
    }
  }
  // What was read here but not run must still reach the loop, whose socket may now look idle.
  if (!pending_.empty() || !changed_.empty()) Kick();
  return ok;
}

void BusWindows::Pump(int timeoutMs) {
  if (broken_) return;
  if (pending_.empty() && changed_.empty())
    sd_bus_wait(bus_, static_cast<uint64_t>(std::max(timeoutMs, 0)) * 1000u);
  OnReadable();
}

// --- incoming -----------------------------------------------------------------------

int BusWindows::ReadIncoming(sd_bus_message* m, const char16_t* how, Incoming* in) {
  uint32_t hwnd, msg, wParam;
  int32_t lParam;
  int r = sd_bus_message_read(m, "uuui", &hwnd, &msg, &wParam, &lParam);
  if (r < 0) return r;
  const char* sender = sd_bus_message_get_sender(m);  // set by the daemon, not by the caller
  std::string from = sender ? sender : "";
  if (from.empty()) return 0;
  if (!IsAcceptedFromOutside(msg)) {
    NKDbgPrintfW(u"bus: dropped %s 0x%X to %d from %s: not accepted from outside\n", how, msg, hwnd,
                 U(from).c_str());
    return 0;
  }
  if (hwnd != HWND_BROADCAST && !IsLocalTopLevel(hwnd)) {
    NKDbgPrintfW(u"bus: dropped %s 0x%X to %d from %s: no such top-level window\n", how, msg, hwnd,
                 U(from).c_str());
    return 0;
  }
  *in = Incoming{nullptr, peers_.IdOf(from), hwnd, msg, wParam, lParam};
  return 1;
}

int BusWindows::OnSendMessage(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* self = static_cast<BusWindows*>(userdata);
  Incoming in{};
  int r = self->ReadIncoming(m, u"send", &in);
  if (r < 0) return r;
  if (r == 0) {
    r = sd_bus_reply_method_return(m, "i", 0);
    return r < 0 ? r : 1;
  }
  in.call = sd_bus_message_ref(m);
  self->pending_.push_back(in);
  return 1;
}

int BusWindows::OnPostMessage(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* self = static_cast<BusWindows*>(userdata);
  Incoming in{};
  int r = self->ReadIncoming(m, u"post", &in);
  if (r < 0) return r;
  if (r == 1) DeliverPostedMessage(in.source, in.hwnd, in.msg, in.wParam, in.lParam);
  r = sd_bus_reply_method_return(m, "");  // sends nothing for the usual no-reply call
  return r < 0 ? r : 1;
}

int BusWindows::OnListWindows(sd_bus_message* m, void*, sd_bus_error*) {
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(m, &reply);
  if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(us)");
  for (HWND h : GetTopLevelWindows()) {
    if (r < 0) break;
    r = sd_bus_message_append(reply, "(us)", h, utf::ToUtf8(GetWindowTextW(h)).c_str());
  }
  if (r >= 0) r = sd_bus_message_close_container(reply);
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r < 0 ? r : 1;
}

int BusWindows::OnNameOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* self = static_cast<BusWindows*>(userdata);
  const char *name, *oldOwner, *newOwner;
  if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
  if (*oldOwner && !*newOwner) self->peers_.MarkGone(oldOwner);
  return 0;
}

int BusWindows::OnWindowsChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* self = static_cast<BusWindows*>(userdata);
  const char* sender = sd_bus_message_get_sender(m);
  if (sender && self->unique_ != sender) self->changed_.push_back(self->peers_.IdOf(sender));
  return 0;
}

// --- outgoing -----------------------------------------------------------------------

std::vector<std::string> BusWindows::PeerBusNames(Clock::time_point deadline) {
  std::vector<std::string> names;
  if (broken_) return names;
  Call c;
  if (sd_bus_call_method_async(bus_, &c.slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "ListNames", &Call::OnReply, &c, "") < 0)
    return names;
  WaitFor([&] { return c.Done(); }, deadline, false);
  char** list = nullptr;
  if (!c.Ok() || sd_bus_message_read_strv(c.reply, &list) < 0) return names;
  std::string prefix = std::string(kNamePrefix) + ".";
  for (char** p = list; p && *p; ++p) {
    std::string n = *p;
    if (n.compare(0, prefix.size(), prefix) == 0 && n != wellKnown_) names.push_back(n);
    free(*p);
  }
  free(list);
  return names;
}

HWND BusWindows::Find(const std::u16string& windowName) {
  auto deadline = Deadline();
  std::vector<std::string> names = PeerBusNames(deadline);
  std::vector<std::unique_ptr<Call>> calls;
  for (const std::string& n : names) {
    auto c = std::make_unique<Call>();
    if (sd_bus_call_method_async(bus_, &c->slot, n.c_str(), kObjectPath, kInterface, "ListWindows",
                                 &Call::OnReply, c.get(), "") >= 0)
      calls.push_back(std::move(c));
  }
  std::string wanted = utf::ToUtf8(windowName);
  HWND found = 0;
  // Any answer with the name ends the search: a process that does not answer must not hold it up.
  auto scan = [&] {
    bool all = true;
    for (auto& c : calls) {
      if (!c->Done()) {
        all = false;
        continue;
      }
      if (c->parsed || found) continue;
      c->parsed = true;
      const char* owner = sd_bus_message_get_sender(c->reply);
      if (!c->Ok() || !owner || sd_bus_message_enter_container(c->reply, 'a', "(us)") < 0) continue;
      uint32_t h;
      const char* title;
      while (sd_bus_message_read(c->reply, "(us)", &h, &title) > 0) {
        if (wanted == title) {
          found = peers_.LocalHandle(peers_.IdOf(owner), h);
          break;
        }
      }
    }
    return found != 0 || all;
  };
  WaitFor(scan, deadline, false);
  return found;
}

std::vector<HWND> BusWindows::WindowsOf(DWORD id) {
  std::vector<HWND> out;
  if (broken_ || peers_.IsGone(id)) return out;
  Call c;
  std::string name = peers_.NameOf(id);
  if (sd_bus_call_method_async(bus_, &c.slot, name.c_str(), kObjectPath, kInterface, "ListWindows",
                               &Call::OnReply, &c, "") < 0)
    return out;
  WaitFor([&] { return c.Done(); }, Deadline(), false);
  if (!c.Ok() || sd_bus_message_enter_container(c.reply, 'a', "(us)") < 0) return out;
  uint32_t h;
  const char* title;
  while (sd_bus_message_read(c.reply, "(us)", &h, &title) > 0) out.push_back(peers_.LocalHandle(id, h));
  return out;
}

bool BusWindows::IsRemote(HWND hwnd) {
  const PeerTable::RemoteWindow* w = peers_.Lookup(hwnd);
  return w && !peers_.IsGone(w->peer);
}

DWORD BusWindows::OwnerOf(HWND hwnd) {
  const PeerTable::RemoteWindow* w = peers_.Lookup(hwnd);
  return w ? w->peer : 0;
}

LRESULT BusWindows::Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const PeerTable::RemoteWindow* w = peers_.Lookup(hwnd);
  if (!w || peers_.IsGone(w->peer) || broken_) return 0;
  std::string dest = peers_.NameOf(w->peer);
  Call c;
  if (sd_bus_call_method_async(bus_, &c.slot, dest.c_str(), kObjectPath, kInterface, "SendMessage",
                               &Call::OnReply, &c, "uuui", w->remote, msg, wParam, lParam) < 0)
    return 0;
  if (!WaitFor([&] { return c.Done(); }, Deadline(), true)) {
    NKDbgPrintfW(u"bus: send 0x%X to %s not answered in %d ms\n", msg, U(dest).c_str(), SendTimeoutMs());
    return 0;
  }
  int32_t result = 0;
  if (!c.Ok() || sd_bus_message_read(c.reply, "i", &result) < 0) return 0;
  return result;
}

BOOL BusWindows::Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const PeerTable::RemoteWindow* w = peers_.Lookup(hwnd);
  if (!w || peers_.IsGone(w->peer) || broken_) return FALSE;
  std::string dest = peers_.NameOf(w->peer);
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &m, dest.c_str(), kObjectPath, kInterface, "PostMessage");
  if (r >= 0) r = sd_bus_message_append(m, "uuui", w->remote, msg, wParam, lParam);
  if (r >= 0) r = sd_bus_message_set_expect_reply(m, 0);
  if (r >= 0) r = sd_bus_send(bus_, m, nullptr);
  if (r >= 0) r = sd_bus_flush(bus_);
  sd_bus_message_unref(m);
  return r >= 0 ? TRUE : FALSE;
}

void BusWindows::Broadcast(UINT msg, WPARAM wParam, LPARAM lParam, bool send) {
  auto deadline = Deadline();
  std::vector<std::string> names = PeerBusNames(deadline);
  if (!send) {
    for (const std::string& n : names) {
      sd_bus_message* m = nullptr;
      int r = sd_bus_message_new_method_call(bus_, &m, n.c_str(), kObjectPath, kInterface, "PostMessage");
      if (r >= 0) r = sd_bus_message_append(m, "uuui", HWND_BROADCAST, msg, wParam, lParam);
      if (r >= 0) r = sd_bus_message_set_expect_reply(m, 0);
      if (r >= 0) sd_bus_send(bus_, m, nullptr);
      sd_bus_message_unref(m);
    }
    if (!broken_) sd_bus_flush(bus_);
    return;
  }
  std::vector<std::unique_ptr<Call>> calls;
  for (const std::string& n : names) {
    auto c = std::make_unique<Call>();
    if (sd_bus_call_method_async(bus_, &c->slot, n.c_str(), kObjectPath, kInterface, "SendMessage",
                                 &Call::OnReply, c.get(), "uuui", HWND_BROADCAST, msg, wParam, lParam) >= 0)
      calls.push_back(std::move(c));
  }
  bool all = WaitFor([&] { return std::all_of(calls.begin(), calls.end(), [](auto& c) { return c->Done(); }); },
                     deadline, true);
  if (!all) NKDbgPrintfW(u"bus: broadcast 0x%X not answered by every process in %d ms\n", msg, SendTimeoutMs());
}

void BusWindows::LocalWindowsChanged() {
  if (broken_) return;
  sd_bus_emit_signal(bus_, kObjectPath, kInterface, "WindowsChanged", "");
  sd_bus_flush(bus_);
}

}  // namespace bus
