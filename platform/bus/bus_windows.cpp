// The connection and our windows object on it.
#include "platform/bus/bus_windows.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/base/utf.h"
#include "platform/bus/bus.h"
#include "platform/bus/names.h"
#include "platform/bus/wire.h"
#include "platform/dbg/dbg.h"

namespace bus {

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

BusWindows::BusWindows(sd_bus* b) : m_bus(b) {}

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
  int r = sd_bus_get_unique_name(m_bus, &unique);
  if (r >= 0) {
    m_unique = unique;
    m_wellKnown = WellKnownNameFor(m_unique);
    // The object first: once the name is visible, calls must find it.
    r = sd_bus_add_object_vtable(m_bus, &m_objectSlot, kObjectPath, kInterface, kVtable, this);
  }
  if (r >= 0) {
    std::string rule = std::string("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                   "member='NameOwnerChanged',arg0namespace='") +
                       kNamePrefix + "'";
    r = sd_bus_add_match(m_bus, &m_ownerMatch, rule.c_str(), &BusWindows::OnNameOwnerChanged, this);
  }
  if (r >= 0)
    r = sd_bus_match_signal(m_bus, &m_changedMatch, nullptr, kObjectPath, kInterface, "WindowsChanged",
                            &BusWindows::OnWindowsChanged, this);
  if (r >= 0) r = sd_bus_request_name(m_bus, m_wellKnown.c_str(), 0);
  if (r >= 0) r = sd_bus_get_fd(m_bus);
  if (r < 0) {
    NKDbgPrintfW(u"bus: cannot set up (%s); only this process's windows\n", ErrorText(r).c_str());
    return false;
  }
  m_busFd = r;
  m_kickFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  AddWaitSource(m_busFd, [this] { OnReadable(); });
  if (m_kickFd >= 0)
    AddWaitSource(m_kickFd, [this] {
      uint64_t n;
      while (read(m_kickFd, &n, sizeof n) > 0) {
      }
      OnReadable();
    });
  NKDbgPrintfW(u"bus: %s as %s\n", utf::FromUtf8(m_unique).c_str(), utf::FromUtf8(m_wellKnown).c_str());
  return true;
}

BusWindows::~BusWindows() {
  if (m_busFd >= 0) RemoveWaitSource(m_busFd);
  if (m_kickFd >= 0) {
    RemoveWaitSource(m_kickFd);
    close(m_kickFd);
  }
  for (Incoming& p : m_pending) sd_bus_message_unref(p.call);
  sd_bus_slot_unref(m_changedMatch);
  sd_bus_slot_unref(m_ownerMatch);
  sd_bus_slot_unref(m_objectSlot);
  if (m_bus) sd_bus_flush_close_unref(m_bus);
}

int BusWindows::BoundMs(UINT timeoutMs) const {
  int ms = SendTimeoutMs();
  return timeoutMs > 0 && timeoutMs < static_cast<UINT>(ms) ? static_cast<int>(timeoutMs) : ms;
}

BusWindows::Clock::time_point BusWindows::Deadline(UINT timeoutMs) const {
  return Clock::now() + std::chrono::milliseconds(BoundMs(timeoutMs));
}

std::string BusWindows::DestinationOf(HWND hwnd, HWND* remote) const {
  if (m_broken || !m_peers.IsLive(hwnd)) return {};
  const PeerTable::RemoteWindow* w = m_peers.Lookup(hwnd);
  *remote = w->remote;
  return m_peers.NameOf(w->peer);
}

bool BusWindows::IsRemote(HWND hwnd) { return !m_broken && m_peers.IsLive(hwnd); }

DWORD BusWindows::OwnerOf(HWND hwnd) {
  const PeerTable::RemoteWindow* w = m_peers.Lookup(hwnd);
  return w ? w->peer : 0;
}

void BusWindows::LocalWindowsChanged() {
  if (m_broken) return;
  sd_bus_emit_signal(m_bus, kObjectPath, kInterface, "WindowsChanged", "");
  sd_bus_flush(m_bus);
}

}  // namespace bus
