/*
 * Keeps numbers for other processes and local handles for their windows. A process's id leads to
 * its name and state, and a local handle leads to the owner's id and the handle used there.
 * Departure is mostly recorded as a flag rather than an erasure, so old ids and handles still
 * resolve but no longer count as live.
 */
#include "platform/bus/peer_table.h"

#include <algorithm>

namespace bus {

DWORD PeerTable::IdOf(const std::string& uniqueName) {
  auto it = m_ids.find(uniqueName);
  if (it != m_ids.end()) return it->second;
  m_peers.push_back(Peer{uniqueName, false});
  // The id is the position plus one: the first process gets 1, and 0 stays free to mean none.
  DWORD id = static_cast<DWORD>(m_peers.size());
  m_ids.emplace(uniqueName, id);
  return id;
}

std::string PeerTable::NameOf(DWORD id) const {
  if (id == 0 || id > m_peers.size()) return {};
  return m_peers[id - 1].name;
}

void PeerTable::MarkGone(const std::string& uniqueName) {
  auto it = m_ids.find(uniqueName);
  if (it != m_ids.end()) m_peers[it->second - 1].gone = true;
}

// m_peers keeps its entries so that old ids are not given out again. With three processes known, a
// name met afterwards gets id 4, even if it equals an old one, because m_ids is empty.
void PeerTable::ForgetEveryone() {
  for (Peer& p : m_peers) p.gone = true;
  m_ids.clear();
  WindowsChangedSomewhere();
}

bool PeerTable::IsGone(DWORD id) const {
  return id == 0 || id > m_peers.size() || m_peers[id - 1].gone;
}

void PeerTable::MarkSilent(DWORD id) {
  if (id != 0 && id <= m_peers.size()) m_peers[id - 1].silent = true;
}

void PeerTable::Heard(DWORD id) {
  if (id != 0 && id <= m_peers.size()) m_peers[id - 1].silent = false;
}

bool PeerTable::IsSilent(DWORD id) const { return id != 0 && id <= m_peers.size() && m_peers[id - 1].silent; }

bool PeerTable::HasWindows(DWORD peer) const {
  auto it = m_handles.lower_bound({peer, 0});
  return it != m_handles.end() && it->first.first == peer;
}

HWND PeerTable::LocalHandle(DWORD peer, HWND remote) {
  auto key = std::make_pair(peer, remote);
  auto it = m_handles.find(key);
  if (it != m_handles.end()) {
    m_windows[it->second].gone = false;
    return it->second;
  }
  HWND h = m_next++;
  m_handles.emplace(key, h);
  m_windows.emplace(h, RemoteWindow{peer, remote, false});
  return h;
}

// Only updates windows already held; new ones get their entry in LocalHandle. Gone entries are
// erased only when the process has more than kMaxWindowsPerPeer, and a window that returns after
// that gets a new handle.
void PeerTable::Listed(DWORD peer, std::vector<HWND> remotes) {
  std::sort(remotes.begin(), remotes.end());
  // The peer's windows are one run of m_handles, ordered by (peer, remote).
  size_t held = 0;
  for (auto it = m_handles.lower_bound({peer, 0}); it != m_handles.end() && it->first.first == peer; ++it, ++held)
    m_windows[it->second].gone = !std::binary_search(remotes.begin(), remotes.end(), it->first.second);
  if (held <= kMaxWindowsPerPeer) return;
  for (auto it = m_handles.lower_bound({peer, 0}); it != m_handles.end() && it->first.first == peer;) {
    auto w = m_windows.find(it->second);
    if (w->second.gone) {
      m_windows.erase(w);
      it = m_handles.erase(it);
    } else {
      ++it;
    }
  }
}

bool PeerTable::IsLive(HWND local) const {
  const RemoteWindow* w = Lookup(local);
  return w && !w->gone && !IsGone(w->peer);
}

// The pointer leads into m_windows, so it must not be kept across a call to Listed, which may
// erase the entry.
const PeerTable::RemoteWindow* PeerTable::Lookup(HWND local) const {
  auto it = m_windows.find(local);
  return it == m_windows.end() ? nullptr : &it->second;
}

}  // namespace bus
