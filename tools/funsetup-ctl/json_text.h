// Just enough JSON for one line of output: strings escaped, objects and
// arrays built as text in the order given.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tools/funsetup-ctl/shown_text.h"

namespace ctl {

// A JSON string. Control characters (C0, DEL, C1) are \u escapes; a byte that is not UTF-8
// (a path may hold any) becomes the four characters \xHH, as ShownText shows it.
inline std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = Utf8SequenceAt(s, i);
    if (n == 0) {
      out += "\\" + HexByte(c);  // an escaped backslash, then xHH
      ++i;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F || IsC1Control(s, i, n)) {
      const unsigned code = n == 2 ? static_cast<unsigned char>(s[i + 1]) : c;
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", code);
      out += buf;
      i += n;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out + "\"";
}

// Members whose values are already JSON.
inline std::string JsonObject(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (out.size() > 1) out += ',';
    out += JsonString(key) + ":" + value;
  }
  return out + "}";
}

inline std::string JsonArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const std::string& item : items) out += (out.size() > 1 ? "," : "") + item;
  return out + "]";
}

inline std::string JsonBool(bool b) { return b ? "true" : "false"; }

}  // namespace ctl
