// The connection and our windows object on it.
#include "platform/bus/bus_windows.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/base/utf.h"
#include "platform/bus/bus.h"
#include "platform/bus/names.h"
#include "platform/bus/wire.h"
#include "platform/dbg/dbg.h"

namespace bus {

namespace {

// A name taken before us (another process, or one squatting on the next unique names) costs one
// more request each; a random element is as good as the preferred one.
constexpr int kJoinAttempts = 8;

// The R in front matters: an element of a well-known bus name may not begin with a digit, and the
// hex text can. Two 32-bit draws fill one 64-bit value, printed as 16 digits, so hex needs 17
// bytes with the terminator.
std::string RandomElementName() {
  std::random_device rd;
  uint64_t v = (static_cast<uint64_t>(rd()) << 32) ^ rd();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(v));
  return std::string(kNamePrefix) + ".R" + hex;
}

std::string Utf8Error(int negErrno) { return utf::ToUtf8(ErrorText(negErrno)); }

}  // namespace

std::unique_ptr<BusWindows> BusWindows::Open(const std::string& address, std::string* why) {
  std::string failed;
  Connection b = OpenConnection(address, OpenAs::kClient, &failed);
  std::unique_ptr<BusWindows> self;
  if (!b) {
    NKDbgPrintfW(u"bus: not connected: %s; only this process's windows\n", utf::FromUtf8(failed).c_str());
  } else {
    self.reset(new BusWindows(std::move(b), address));
    failed = self->Start();
    if (!failed.empty()) {
      // The destructor undoes whatever Start got done before it failed and closes the connection.
      self.reset();
      NKDbgPrintfW(u"bus: cannot join: %s; only this process's windows\n", utf::FromUtf8(failed).c_str());
    } else {
      NKDbgPrintfW(u"bus: %s as %s\n", utf::FromUtf8(self->m_unique).c_str(),
                   utf::FromUtf8(self->m_wellKnown).c_str());
      self->ClaimNames();
    }
  }
  if (why) *why = failed;
  return self;
}

BusWindows::BusWindows(Connection b, std::string address) : m_bus(b.release()), m_address(std::move(address)) {}

// Runs on the first connection from Open and again on each new one from TryRejoin, so m_kickFd,
// which outlives a connection, is made only if it is not there yet. sd-bus goes on using the
// method table after this returns, which is why it is static.
std::string BusWindows::Start() {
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
      SD_BUS_SIGNAL_WITH_NAMES("Broadcast", "uui", SD_BUS_PARAM(msg) SD_BUS_PARAM(wparam) SD_BUS_PARAM(lparam), 0),
      SD_BUS_VTABLE_END,
  };
  const char* unique = nullptr;
  if (int r = sd_bus_get_unique_name(m_bus, &unique); r < 0) return "no unique name (" + Utf8Error(r) + ")";
  m_unique = unique;
  // The object first: once the name is visible, calls must find it.
  if (int r = sd_bus_add_object_vtable(m_bus, &m_objectSlot, kObjectPath, kInterface, kVtable, this); r < 0)
    return "cannot offer the windows object (" + Utf8Error(r) + ")";
  // Joins, leaves and window changes are followed per title looked up and per process whose windows
  // we hold (interests.cpp), so that a process joining does not wake every other one.
  if (int r = MatchBroadcasts(); r < 0) return "cannot follow broadcasts (" + Utf8Error(r) + ")";
  if (std::string failed = JoinNamespace(); !failed.empty()) return failed;
  int r = sd_bus_get_fd(m_bus);
  if (r < 0) return "no socket to wait on (" + Utf8Error(r) + ")";
  // Set and watched only after the last step that can fail, so a Start that returns an error
  // leaves no wait source on the socket.
  m_busFd = r;
  AddWaitSource(m_busFd, [this] { OnReadable(); });
  if (m_kickFd < 0) {
    m_kickFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_kickFd >= 0)
      AddWaitSource(m_kickFd, [this] {
        // Reading sets the counter back to zero; the next read fails, as the descriptor does not
        // block, and ends the loop. This comes before OnReadable so that a Kick made while that
        // runs leaves the descriptor readable and brings another round.
        uint64_t n;
        while (read(m_kickFd, &n, sizeof n) > 0) {
        }
        OnReadable();
      });
  }
  return "";
}

// ClaimName appends only names that m_reserved lacks, so calling it while walking that list does
// not change the list.
void BusWindows::ClaimNames() {
  // The reserved names before the titles, so that no lookup finds a trusted title unclaimed.
  for (const std::string& name : m_reserved) ClaimName(name);
  // Windows made before joining: claim their titles and let the others look again.
  if (!GetTopLevelWindows().empty()) LocalWindowsChanged();
}

// The first try is the name derived from m_unique, the up to seven after it are random. Only
// -EEXIST leads to another try; a policy refusal or any other error ends the search at once.
std::string BusWindows::JoinNamespace() {
  std::string name = WellKnownNameFor(m_unique);
  for (int attempt = 0; attempt < kJoinAttempts; ++attempt, name = RandomElementName()) {
    int r = sd_bus_request_name(m_bus, name.c_str(), 0);
    if (r >= 0) {
      m_wellKnown = name;
      return "";
    }
    if (r == -EACCES)
      return "the bus's policy does not let this user own " + name + " (names in " + kNamePrefix +
             " are the unit's programs')";
    if (r != -EEXIST) return "cannot request " + name + " (" + Utf8Error(r) + ")";
    NKDbgPrintfW(u"bus: %s is held by another process; taking another name\n", utf::FromUtf8(name).c_str());
  }
  return "every name tried in " + std::string(kNamePrefix) + " is held by another process (" +
         std::to_string(kJoinAttempts) + " tried)";
}

// The name enters m_reserved before the outcome is known, so one refused now, or asked for while
// the connection is lost, is tried again by ClaimNames after a rejoin.
bool BusWindows::ClaimName(const std::string& name) {
  if (std::find(m_reserved.begin(), m_reserved.end(), name) == m_reserved.end()) m_reserved.push_back(name);
  std::string failed;
  int r = m_broken ? -ENOTCONN : sd_bus_request_name(m_bus, name.c_str(), 0);
  if (r >= 0 || r == -EALREADY) return true;
  if (r == -EEXIST) {
    std::string holder = NameOwner(name, Deadline());
    failed = "held by " + (holder.empty() ? std::string("another process") : holder);
  } else if (r == -EACCES) {
    failed = "the bus's policy does not let this user own it";
  } else {
    failed = Utf8Error(r);
  }
  NKDbgPrintfW(u"bus: cannot hold %s: %s\n", utf::FromUtf8(name).c_str(), utf::FromUtf8(failed).c_str());
  return false;
}

// Waits with runSends false, so sends that arrive meanwhile are not run inside this call; they
// stay in m_pending, and WaitFor kicks the loop to run them later.
std::string BusWindows::NameOwner(const std::string& name, Clock::time_point deadline) {
  if (m_broken) return "";
  PendingCall c;
  if (!c.Start(m_bus, NewDaemonCall(m_bus, "GetNameOwner", name)) || !Await(c, deadline, false)) return "";
  std::vector<std::string> owner = ReadNames(c.Reply());
  return owner.empty() ? "" : owner.front();
}

BusWindows::~BusWindows() {
  // This descriptor belongs to sd-bus, so it is only taken out of the loop. The ones below are
  // ours and are closed too, after their removal, since the system may hand a closed number out
  // again.
  if (m_busFd >= 0) RemoveWaitSource(m_busFd);
  if (m_kickFd >= 0) {
    RemoveWaitSource(m_kickFd);
    close(m_kickFd);
  }
  for (int fd : {m_rejoinFd, m_unloggedFd})
    if (fd >= 0) {
      RemoveWaitSource(fd);
      close(fd);
    }
  m_pending.clear();
  sd_bus_slot_unref(m_broadcastMatch);
  sd_bus_slot_unref(m_objectSlot);
  if (m_bus) sd_bus_flush_close_unref(m_bus);
}

// With a bound of 5000, say, 200 gives 200, while 0 and 9000 both give 5000. The comparison is
// unsigned, so 0xFFFFFFFF also ends at the bound instead of turning negative.
int BusWindows::BoundMs(UINT timeoutMs) const {
  int ms = SendTimeoutMs();
  return timeoutMs > 0 && timeoutMs < static_cast<UINT>(ms) ? static_cast<int>(timeoutMs) : ms;
}

BusWindows::Clock::time_point BusWindows::Deadline(UINT timeoutMs) const {
  return Clock::now() + std::chrono::milliseconds(BoundMs(timeoutMs));
}

// Leaves *remote untouched when the handle is not live. IsLive already rejects an unknown handle,
// so the pointer from Lookup is not null here.
std::string BusWindows::DestinationOf(HWND hwnd, HWND* remote) const {
  if (m_broken || !m_peers.IsLive(hwnd)) return {};
  const PeerTable::RemoteWindow* w = m_peers.Lookup(hwnd);
  *remote = w->remote;
  return m_peers.NameOf(w->peer);
}

bool BusWindows::IsRemote(HWND hwnd) { return !m_broken && m_peers.IsLive(hwnd); }

// Unlike IsRemote this ignores liveness: a window marked gone still yields its process's id while
// its entry is in the table. 0 means the handle is unknown.
DWORD BusWindows::OwnerOf(HWND hwnd) {
  const PeerTable::RemoteWindow* w = m_peers.Lookup(hwnd);
  return w ? w->peer : 0;
}

// Returning early after a loss skips nothing for good: TryRejoin calls ClaimNames, which comes
// back here if there are windows.
void BusWindows::LocalWindowsChanged() {
  if (m_broken) return;
  SyncTitleNames();  // at once: a lookup that follows anything we send finds the names claimed
  AnnounceWindowsLater();
}

}  // namespace bus
