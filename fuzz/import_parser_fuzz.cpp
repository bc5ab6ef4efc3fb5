// Feeds funsetup-ctl's import parser (ParseExport) any text, and its export (FormatExport) any
// record. Checks: a refusal names the file and a line of the text, and shows on the terminal and
// in JSON without a control character or a byte outside UTF-8; an accepted text gives each byte at
// most once, from a line of the text, within the record; and an export of any record imports
// whole and gives the same bytes back.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "tests/tools/funsetup-ctl/json_check.h"
#include "tools/funsetup-ctl/export_text.h"
#include "tools/funsetup-ctl/json_text.h"
#include "tools/funsetup-ctl/shown_text.h"

namespace {

constexpr char kFile[] = "unit.txt";

void CheckShown(const std::string& text) {
  const std::string shown = ctl::ShownText(text);
  for (size_t i = 0; i < shown.size();) {
    const size_t n = ctl::Utf8SequenceAt(shown, i);
    const auto c = static_cast<unsigned char>(shown[i]);
    FUZZ_CHECK(n > 0 && c >= 0x20 && c != 0x7F && !ctl::IsC1Control(shown, i, n), "shown text keeps byte 0x%02x",
               c);
    i += n;
  }
  std::string error;
  const auto strings = jsoncheck::Strings(ctl::JsonString(text), &error);
  FUZZ_CHECK(strings && strings->size() == 1, "JsonString gives no JSON string: %s", error.c_str());
  // Valid UTF-8 without backslashes comes back exactly; only bytes outside UTF-8 are rewritten.
  bool plain = text.find('\\') == std::string::npos;
  for (size_t i = 0; plain && i < text.size(); i += std::max<size_t>(ctl::Utf8SequenceAt(text, i), 1)) {
    plain = ctl::Utf8SequenceAt(text, i) > 0;
  }
  if (plain) FUZZ_CHECK(strings->front() == text, "JsonString changed valid UTF-8");
}

void CheckParse(const std::string& text) {
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  std::string why;
  const auto parsed = ctl::ParseExport(text, kFile, &why);
  if (!parsed) {
    const std::string prefix = std::string(kFile) + ":";
    FUZZ_CHECK(why.rfind(prefix, 0) == 0, "a refusal without FILE:LINE: %s", why.c_str());
    const int line = std::atoi(why.c_str() + prefix.size());
    FUZZ_CHECK(line >= 1 && line <= lines, "refusal names line %d of %d", line, lines);
    CheckShown(why);
    return;
  }
  std::array<bool, OPTION_COUNT> given{};
  for (const ctl::ByteWrite& w : parsed->writes) {
    FUZZ_CHECK(w.index < OPTION_COUNT, "byte %u outside the record", w.index);
    FUZZ_CHECK(!given[w.index], "byte %u given twice", w.index);
    given[w.index] = true;
    FUZZ_CHECK(parsed->line[w.index] >= 1 && parsed->line[w.index] <= lines, "byte %u from line %d of %d", w.index,
               parsed->line[w.index], lines);
  }
  for (UINT i = 0; i < OPTION_COUNT; ++i) {
    FUZZ_CHECK(given[i] == (parsed->line[i] > 0), "byte %u: a line without a write or the reverse", i);
  }
}

void CheckRoundTrip(const SettingsRecord& record) {
  const std::string text = ctl::FormatExport(record, "/unit/NandFlash/VAQFuns/Settings.ini");
  std::string why;
  const auto parsed = ctl::ParseExport(text, kFile, &why);
  FUZZ_CHECK(parsed.has_value(), "an export does not import: %s", why.c_str());
  FUZZ_CHECK(parsed->Complete(), "an export does not give every byte");
  SettingsRecord back = record;
  for (UINT i = 0; i < OPTION_COUNT; ++i) back[i] = static_cast<BYTE>(record[i] ^ 0x5A);
  for (const ctl::ByteWrite& w : parsed->writes) back[w.index] = static_cast<BYTE>(w.value);
  for (UINT i = 0; i < OPTION_COUNT; ++i) {
    FUZZ_CHECK(back[i] == record[i], "byte %u exported %u, imported %u", i, record[i], back[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzz::ByteReader in(data, size);
  const std::string text = in.Text(in.Left());
  CheckParse(text);
  SettingsRecord record{};
  std::memcpy(record.data(), text.data(), std::min(text.size(), record.size()));
  CheckRoundTrip(record);
  return 0;
}
