// Just enough JSON for one line of output: strings escaped, objects and
// arrays built as text in the order given.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace ctl {

inline std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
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
