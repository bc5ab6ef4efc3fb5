#include "platform/bus/peer_table.h"

namespace bus {

DWORD PeerTable::IdOf(const std::string& uniqueName) {
  auto it = ids_.find(uniqueName);
  if (it != ids_.end()) return it->second;
  peers_.push_back(Peer{uniqueName, false});
  DWORD id = static_cast<DWORD>(peers_.size());
  ids_.emplace(uniqueName, id);
  return id;
}

std::string PeerTable::NameOf(DWORD id) const {
  if (id == 0 || id > peers_.size()) return {};
  return peers_[id - 1].name;
}

void PeerTable::MarkGone(const std::string& uniqueName) {
  auto it = ids_.find(uniqueName);
  if (it != ids_.end()) peers_[it->second - 1].gone = true;
}

bool PeerTable::IsGone(DWORD id) const {
  return id == 0 || id > peers_.size() || peers_[id - 1].gone;
}

HWND PeerTable::LocalHandle(DWORD peer, HWND remote) {
  auto key = std::make_pair(peer, remote);
  auto it = handles_.find(key);
  if (it != handles_.end()) return it->second;
  HWND h = next_++;
  handles_.emplace(key, h);
  windows_.emplace(h, RemoteWindow{peer, remote});
  return h;
}

const PeerTable::RemoteWindow* PeerTable::Lookup(HWND local) const {
  auto it = windows_.find(local);
  return it == windows_.end() ? nullptr : &it->second;
}

}  // namespace bus
