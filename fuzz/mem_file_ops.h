// An in-memory device for the fuzz targets: folders and regular files by device path, nothing
// durable to think about. Writes need an existing parent folder and never replace a folder, as on
// the unit; everything else the store and the stand-in ask for just happens.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/fs/file_ops.h"

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

class MemFileOps final : public fs::IFileOps {
 public:
  enum class Kind { Folder, File };
  struct Node {
    Kind kind = Kind::File;
    Bytes bytes;
    bool operator==(const Node&) const = default;
  };
  using Tree = std::map<CString, Node>;

  void AddFolder(const CString& path) { m_tree[path] = Node{Kind::Folder, {}}; }
  void PutFile(const CString& path, Bytes bytes) { m_tree[path] = Node{Kind::File, std::move(bytes)}; }
  // nullptr when nothing is at the path.
  const Node* Find(const CString& path) const;
  const Tree& Nodes() const { return m_tree; }

  bool Exists(const CString& path) override;
  bool CreateFolder(const CString& path) override;
  std::optional<size_t> ReadUpTo(const CString& path, void* buf, size_t n) override;
  bool WriteWhole(const CString& path, const void* data, size_t n, fs::Failure* failure) override;
  bool CopyReplace(const CString& from, const CString& to, fs::Failure* failure) override;
  bool MoveReplace(const CString& from, const CString& to, fs::Failure* failure) override;

 private:
  bool ParentIsFolder(const CString& path) const;
  bool IsFile(const CString& path) const;
  // A file may go at path: its folder exists and no folder sits there.
  bool CanPlaceFile(const CString& path) const;

  Tree m_tree;
};

}  // namespace fuzz
