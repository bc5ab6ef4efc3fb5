// Processes met on the bus and the windows of theirs we hand out handles for.
// A process is known here by a small id (the "bus id" of GetMessageSource and
// GetWindowProcess); its unique bus name is what the daemon vouches for.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/wintypes.h"

namespace bus {

class PeerTable {
 public:
  // Above every handle the local window system gives out (those start at 0x00010000).
  static constexpr HWND kFirstRemoteHandle = 0x40000001u;

  struct RemoteWindow {
    DWORD peer = 0;
    HWND remote = 0;  // the handle in its own process
    bool gone = false;  // missing from its process's last full listing
  };

  // The id of a unique name, assigned on first sight; ids start at 1 and are never reused.
  DWORD IdOf(const std::string& uniqueName);
  // "" for an id never assigned.
  std::string NameOf(DWORD id) const;
  void MarkGone(const std::string& uniqueName);
  // The bus was joined again: every process met before is gone, and a unique name seen from now on
  // (the new daemon hands out the old ones again) is a new process with a new id.
  void ForgetEveryone();
  bool IsGone(DWORD id) const;
  // A process that let a call of ours reach its bound. Lookups and broadcasts stop waiting for it
  // until it shows life (an answer, a call or a signal from it), so it costs one bound, once.
  void MarkSilent(DWORD id);
  void Heard(DWORD id);
  bool IsSilent(DWORD id) const;
  // Whether we hand out a handle for any window of peer: only then is its new list worth asking for.
  bool HasWindows(DWORD peer) const;

  // Titles no process claimed at the last lookup, remembered until some process reports a window
  // change (a title only appears together with one).
  // An absence counts only if nothing changed since the lookup began (ChangeCount then): a claim
  // whose signal was read while the lookup waited must not be forgotten behind it.
  unsigned ChangeCount() const { return m_changes; }
  void NoteAbsent(const std::u16string& title, unsigned changeCountAtStart) {
    if (changeCountAtStart == m_changes) m_absent.insert(title);
  }
  bool IsKnownAbsent(const std::u16string& title) const { return m_absent.count(title) != 0; }
  void WindowsChangedSomewhere() {
    m_absent.clear();
    ++m_changes;
  }

  // The same remote window always gets the same local handle. Handles come from listings, so the
  // window counts as there.
  HWND LocalHandle(DWORD peer, HWND remote);
  // A full listing of peer's windows: every window of it that the listing leaves out is gone. Linear
  // in the listing and the peer's own windows. Once a peer has more than kMaxWindowsPerPeer windows
  // here, its gone ones are forgotten (a handle of one then stays dead), so a peer that keeps listing
  // new windows cannot grow the table.
  static constexpr size_t kMaxWindowsPerPeer = 2048;
  void Listed(DWORD peer, std::vector<HWND> remotes);
  // nullptr for a handle that is not one of ours.
  const RemoteWindow* Lookup(HWND local) const;
  // One of ours whose process is on the bus and whose window was in its last listing.
  bool IsLive(HWND local) const;

 private:
  struct Peer {
    std::string name;
    bool gone = false;
    bool silent = false;
  };
  std::vector<Peer> m_peers;  // id - 1
  std::map<std::string, DWORD> m_ids;
  std::map<std::pair<DWORD, HWND>, HWND> m_handles;
  std::map<HWND, RemoteWindow> m_windows;
  HWND m_next = kFirstRemoteHandle;
  std::set<std::u16string> m_absent;
  unsigned m_changes = 0;
};

}  // namespace bus
