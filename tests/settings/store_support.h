// Device paths and a recording file layer for the store's tests.
#pragma once

#include "platform/base/utf.h"
#include "platform/dbg/dbg.h"
#include "platform/fs/file_ops.h"
#include "settings/settings_record.h"
#include "tests/support/settings_record.h"

#include <string>
#include <vector>

namespace settings_test {

using test_support::Bytes;
using test_support::Damaged;
using test_support::MakeRecord;
using test_support::ToBytes;

// RecordingFileOps compares paths with these exact strings, so its short names apply only below
// \NandFlash.
inline const CString kIni = u"\\NandFlash\\VAQFuns\\Settings.ini";
inline const CString kBak = u"\\NandFlash\\VAQFuns\\Settings.ini.bak";
// Built from kIni and therefore defined after it, since initialization follows the order of
// definition.
inline const CString kIniAside = kIni + u".damaged";
inline const CString kBakAside = kBak + u".damaged";

// What the store holds after loading a copy: byte 40 is always cleared.
inline SettingsRecord AsLoaded(SettingsRecord r) {
  // Byte 85 keeps the checksum read from the file: for a record of all ones it still says 85,
  // although the options now add up to 84.
  r[40] = 0;
  return r;
}

// Passes every call on and notes the ones that change files, in order.
class RecordingFileOps final : public fs::IFileOps {
 public:
  // The inner layer is held by reference and must outlive this object.
  explicit RecordingFileOps(fs::IFileOps& inner) : m_inner(inner) {}

  std::vector<std::string> actions;

  bool Exists(const CString& path) override { return m_inner.Exists(path); }
  bool CreateFolder(const CString& path) override {
    actions.push_back("mkdir " + Name(path));
    return m_inner.CreateFolder(path);
  }
  std::optional<size_t> ReadUpTo(const CString& path, void* buf, size_t n) override {
    return m_inner.ReadUpTo(path, buf, n);
  }
  bool WriteWhole(const CString& path, const void* data, size_t n, fs::Failure* failure) override {
    actions.push_back("write " + Name(path));
    return m_inner.WriteWhole(path, data, n, failure);
  }
  bool CopyReplace(const CString& from, const CString& to, fs::Failure* failure) override {
    actions.push_back("copy " + Name(from) + " over " + Name(to));
    return m_inner.CopyReplace(from, to, failure);
  }
  bool MoveReplace(const CString& from, const CString& to, fs::Failure* failure) override {
    actions.push_back("move " + Name(from) + " to " + Name(to));
    return m_inner.MoveReplace(from, to, failure);
  }

 private:
  static std::string Name(const CString& path) {
    if (path == kIni) return "ini";
    if (path == kBak) return "bak";
    if (path == kIniAside) return "ini.damaged";
    if (path == kBakAside) return "bak.damaged";
    // Other paths, such as those below \VAQFlash, appear in full.
    return utf::ToUtf8(path);
  }
  fs::IFileOps& m_inner;
};

// Collects the debug channel's output while alive.
class DebugLines {
 public:
  DebugLines() {
    // The sink holds this object's address, which is why copying is deleted.
    dbg::SetSink([this](const std::u16string& s) { m_lines.push_back(utf::ToUtf8(s)); });
  }
  // Clears the sink instead of restoring an earlier one, so the lifetimes of two collectors should
  // not overlap.
  ~DebugLines() { dbg::SetSink({}); }
  DebugLines(const DebugLines&) = delete;
  DebugLines& operator=(const DebugLines&) = delete;

  const std::vector<std::string>& Lines() const { return m_lines; }

 private:
  std::vector<std::string> m_lines;
};

}  // namespace settings_test
