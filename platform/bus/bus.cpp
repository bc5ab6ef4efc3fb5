/*
 * Owns the process's single bus connection and forwards the public calls to it. Connecting opens a
 * BusWindows, registers it with the window system as the remote side and keeps it in Current().
 * Without a connection the forwarding calls do nothing or return an empty value or false. The send
 * timeout lives apart from the connection, so it can be set before connecting and survives a
 * reconnect.
 */
#include "platform/bus/bus.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/base/utf.h"
#include "platform/bus/bus_windows.h"
#include "platform/dbg/dbg.h"
#include "platform/win/win.h"

namespace bus {

namespace {

std::unique_ptr<BusWindows>& Current() {
  static std::unique_ptr<BusWindows> current;
  return current;
}

int& TimeoutMs() {
  static int ms = kDefaultSendTimeoutMs;
  return ms;
}

bool Install(std::unique_ptr<BusWindows> b) {
  // The old connection goes even when b is null, so a failed connect leaves the process
  // disconnected.
  Disconnect();
  if (!b) return false;
  SetRemoteWindows(b.get());
  Current() = std::move(b);
  return true;
}

}  // namespace

bool Connect(std::string* why) { return Install(BusWindows::Open("", why)); }

bool ConnectTo(const std::string& address, std::string* why) { return Install(BusWindows::Open(address, why)); }

void Disconnect() {
  if (!Current()) return;
  // The window system was given a raw pointer, so it must be cleared before reset() destroys the
  // object. Another registered object is left in place.
  if (GetRemoteWindows() == Current().get()) SetRemoteWindows(nullptr);
  Current().reset();
}

bool IsConnected() { return Current() != nullptr; }

// Zero or a negative value restores the default.
void SetSendTimeoutMs(int ms) { TimeoutMs() = ms > 0 ? ms : kDefaultSendTimeoutMs; }
int SendTimeoutMs() { return TimeoutMs(); }

std::optional<int> ParseTimeoutMs(std::string_view text) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end check rejects trailing text: "250ms" parses 250 but stops at the m. Empty text fails
  // in from_chars, and 0 and 600001 fail the range.
  if (ec != std::errc() || end != text.data() + text.size() || v < 1 || v > 600000) return std::nullopt;
  return v;
}

std::string UniqueName() { return Current() ? Current()->UniqueName() : std::string(); }
bool ClaimReservedName(const std::string& name) {
  if (!Current()) {
    NKDbgPrintfW(u"bus: cannot hold %s: not connected\n", utf::FromUtf8(name).c_str());
    return false;
  }
  return Current()->ClaimName(name);
}
std::string ReservedNameOwner(const std::string& name) {
  return Current() ? Current()->NameOwner(name, std::chrono::steady_clock::now() +
                                                      std::chrono::milliseconds(SendTimeoutMs()))
                   : std::string();
}
std::string PeerName(DWORD process) { return Current() ? Current()->PeerName(process) : std::string(); }
std::vector<HWND> WindowsOf(DWORD process) {
  return Current() ? Current()->WindowsOf(process) : std::vector<HWND>();
}
void SetPeerWindowsChangedHook(std::function<void(DWORD)> hook) {
  // Without a connection the hook is dropped, not kept for later, so set it after connecting.
  if (Current()) Current()->SetPeerWindowsChangedHook(std::move(hook));
}
void Pump(int timeoutMs) {
  if (Current()) Current()->Pump(timeoutMs);
}
void RefuseCurrentSend(const std::string& reason) {
  if (Current()) Current()->RefuseCurrentSend(reason);
}

::sd_bus* RawConnection() { return Current() ? Current()->Raw() : nullptr; }

}  // namespace bus
