/*
 * Keeps the device as one map from full path to node, so folders hold no child lists and a parent
 * is found by cutting the path. The overriding methods test paths before they change the map, so a
 * refusal leaves it as it was. AddFolder and PutFile test nothing themselves.
 */
#include "fuzz/mem_file_ops.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fuzz {

const MemFileOps::Node* MemFileOps::Find(const CString& path) const {
  auto it = m_tree.find(path);
  // The pointer aims into the map: adding other paths keeps it valid, erasing this one does not.
  return it == m_tree.end() ? nullptr : &it->second;
}

bool MemFileOps::ParentIsFolder(const CString& path) const {
  const size_t sep = path.rfind(u'\\');
  if (sep == CString::npos) return false;
  // The root has no node of its own, so \VAQFlash passes here, while \VAQFlash\VAQFuns is cut at 9
  // and looks up \VAQFlash.
  if (sep == 0) return true;  // the device root
  const Node* parent = Find(path.substr(0, sep));
  return parent && parent->kind == Kind::Folder;
}

bool MemFileOps::IsFile(const CString& path) const {
  const Node* n = Find(path);
  return n && n->kind == Kind::File;
}

bool MemFileOps::CanPlaceFile(const CString& path) const {
  const Node* n = Find(path);
  return ParentIsFolder(path) && !(n && n->kind == Kind::Folder);
}

bool MemFileOps::Exists(const CString& path) { return Find(path) != nullptr; }

bool MemFileOps::CreateFolder(const CString& path) {
  if (Find(path) || !ParentIsFolder(path)) return false;
  AddFolder(path);
  return true;
}

std::optional<size_t> MemFileOps::ReadUpTo(const CString& path, void* buf, size_t n) {
  if (!IsFile(path)) return std::nullopt;
  // operator[] would insert an empty file for a missing path; the IsFile test above prevents that.
  const Bytes& bytes = m_tree[path].bytes;
  const size_t count = std::min(n, bytes.size());
  if (count) std::memcpy(buf, bytes.data(), count);
  return count;
}

bool MemFileOps::WriteWhole(const CString& path, const void* data, size_t n, fs::Failure* failure) {
  if (!CanPlaceFile(path)) {
    if (failure) *failure = {"open", "in-memory device", EISDIR};
    return false;
  }
  const auto* p = static_cast<const std::uint8_t*>(data);
  PutFile(path, Bytes(p, p + n));
  return true;
}

bool MemFileOps::CopyReplace(const CString& from, const CString& to, fs::Failure* failure) {
  if (!IsFile(from) || !CanPlaceFile(to)) {
    if (failure) *failure = {"copy", "in-memory device", EISDIR};
    return false;
  }
  if (from != to) PutFile(to, m_tree[from].bytes);
  return true;
}

bool MemFileOps::MoveReplace(const CString& from, const CString& to, fs::Failure* failure) {
  if (!IsFile(from) || !CanPlaceFile(to)) {
    if (failure) *failure = {"rename", "in-memory device", EISDIR};
    return false;
  }
  if (from == to) return true;
  // Taken out before the erase, which destroys the source node.
  Node moved = m_tree[from];
  m_tree.erase(from);
  m_tree[to] = std::move(moved);
  return true;
}

}  // namespace fuzz
