#include "tools/funsetup-ctl/export_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/funsetup-ctl/shown_text.h"

namespace ctl {
namespace {

// Far above any export; a larger file is something else given by mistake.
constexpr size_t kMaxFileSize = 1 << 20;
constexpr char kHeaderStart[] = "# funsetup-ctl settings, format ";

// Drops a carriage return as well, so files with CRLF line ends parse the same; a line of blanks
// alone becomes empty.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// True when the name's own words say the bytes exactly, so that importing them gives the same bytes back.
bool SaysExactly(const Setting& setting, const SettingsRecord& record) {
  std::string unused;
  // The round trip is the test: a text that does not parse, or that parses to another byte value,
  // sends the setting to the numbered form.
  const auto writes = ParseValue(setting, ShowValue(setting, record), &unused);
  if (!writes) return false;
  return std::all_of(writes->begin(), writes->end(), [&](const ByteWrite& w) { return record[w.index] == w.value; });
}

}  // namespace

bool ImportedBytes::Complete() const {
  // Lines are counted from 1, so 0 can only mean that no line gave the byte.
  return std::all_of(line.begin(), line.end(), [](int n) { return n > 0; });
}

std::vector<std::pair<std::string, std::string>> ExportLines(const SettingsRecord& record) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const Setting& s : NamedSettings()) {
    if (SaysExactly(s, record)) {
      lines.emplace_back(s.name, ShowValue(s, record));
      continue;
    }
    for (UINT i : BytesOf(s)) lines.emplace_back("byte." + std::to_string(i), std::to_string(record[i]));
  }
  for (const Setting& s : OtherBytes()) lines.emplace_back(s.name, ShowValue(s, record));
  return lines;
}

std::string FormatExport(const SettingsRecord& record, const std::string& from) {
  std::string text = kHeaderStart + std::to_string(kExportFormat) + "\n";
  text += "# from " + ShownText(from) + "; import with: funsetup-ctl import FILE\n";
  for (const auto& [name, value] : ExportLines(record)) text += name + "=" + value + "\n";
  return text;
}

std::optional<ImportedBytes> ParseExport(const std::string& text, const std::string& fileName, std::string* why) {
  ImportedBytes out;
  int lineNo = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    // A last line without a newline is still read: for "a=1", find gives npos, end becomes 3, and
    // pos becomes 4, which ends the loop.
    const size_t end = std::min(text.find('\n', pos), text.size());
    const std::string raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    auto fail = [&](const std::string& reason) {
      *why = fileName + ":" + std::to_string(lineNo) + ": " + reason;
      return std::nullopt;
    };
    const std::string line = Trim(raw);
    // Tested before the comment rule below, because the header starts with '#' too and its version
    // would otherwise be skipped unread. A file without a header is accepted.
    if (line.rfind(kHeaderStart, 0) == 0) {
      const std::string version = Trim(line.substr(sizeof kHeaderStart - 1));
      if (version != std::to_string(kExportFormat)) {
        return fail("format " + version + " is not one this program reads (" + std::to_string(kExportFormat) + ")");
      }
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("not a name=value line: " + line);
    const std::string name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    std::string reason;
    const auto setting = FindSetting(name, &reason);
    if (!setting) return fail(reason);
    const auto writes = ParseValue(*setting, value, &reason);
    if (!writes) return fail(reason);
    for (const ByteWrite& w : *writes) {
      // Clashes are found by byte, not by name, so a named setting followed by a "byte.N" line for
      // one of its bytes is refused as well.
      if (out.line[w.index] > 0) {
        return fail(name + " gives byte " + std::to_string(w.index) + " again (line " +
                    std::to_string(out.line[w.index]) + " gave it)");
      }
      out.line[w.index] = lineNo;
      out.writes.push_back(w);
    }
  }
  return out;
}

std::optional<std::string> ReadExportFile(const std::string& path, std::string* why) {
  auto fail = [&](const std::string& reason) {
    *why = "cannot read " + path + ": " + reason;
    return std::nullopt;
  };
  // O_NONBLOCK: a FIFO nobody writes must not hang the open; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return fail(std::strerror(e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("not a regular file");
  }
  // Read to one byte past the bound, however the file grows meanwhile.
  std::string text;
  char buf[65536];
  for (;;) {
    const size_t want = std::min(sizeof buf, kMaxFileSize + 1 - text.size());
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return fail(std::strerror(e));
    }
    text.append(buf, static_cast<size_t>(n));
    if (n == 0 || text.size() > kMaxFileSize) break;
  }
  ::close(fd);
  if (text.size() > kMaxFileSize) return fail("too large for an export");
  return text;
}

}  // namespace ctl
