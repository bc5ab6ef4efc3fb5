#include "tools/funsetup-ctl/mcu_items.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "mcu/mcu_protocol.h"
#include "peers/mcu-transfer/mcu_values.h"

namespace ctl {
namespace {

// Decimal, or 0x hex for the encoder word; the whole word, within 32 bits signed.
std::optional<LPARAM> ParseValue(const std::string& text) {
  // strtoll would skip leading blanks by itself, so a text holding any is refused first, as is an
  // empty one.
  if (text.empty() || text.find_first_of(" \t") != std::string::npos) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  // errno catches what does not fit a long long, the end check catches leftovers such as "12x",
  // and the limits keep the value within 32 bits. "0x47" passes as 71.
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<LPARAM>(v);
}

void UnknownItem(const std::string& name, std::string* error) {
  *error = "unknown MCU item \"" + name + "\" (items: " + McuItemNames() + ")";
}

}  // namespace

const char* McuItemName(UINT item) { return item < static_cast<UINT>(mcu::kItemCount) ? mcu::kItems[item].name : nullptr; }

std::optional<UINT> McuItemByName(std::string_view name) {
  for (UINT i = 0; i < static_cast<UINT>(mcu::kItemCount); ++i)
    if (name == mcu::kItems[i].name) return i;
  return std::nullopt;
}

std::string McuItemNames() {
  std::string out;
  for (const mcu::ItemInfo& info : mcu::kItems) {
    if (!out.empty()) out += ", ";
    out += info.name;
  }
  return out;
}

bool McuAccepts(UINT item, LPARAM value) { return mcu::Accepts(item, value); }

std::string McuAcceptedRange(UINT item) { return mcu::AcceptedRange(item); }

std::optional<std::vector<McuRequest>> ParseMcuGets(const std::vector<std::string>& words, std::string* error) {
  std::vector<McuRequest> out;
  for (const std::string& w : words) {
    auto item = McuItemByName(w);
    if (!item) {
      UnknownItem(w, error);
      return std::nullopt;
    }
    out.push_back({*item, MCU_QUERY});
  }
  if (out.empty()) {
    *error = "name at least one item (" + McuItemNames() + ")";
    return std::nullopt;
  }
  return out;
}

std::optional<std::vector<McuRequest>> ParseMcuSets(const std::vector<std::string>& words, std::string* error) {
  std::vector<McuRequest> out;
  for (const std::string& w : words) {
    const size_t eq = w.find('=');
    if (eq == std::string::npos) {
      *error = w + ": expected ITEM=VALUE";
      return std::nullopt;
    }
    const std::string name = w.substr(0, eq);
    auto item = McuItemByName(name);
    if (!item) {
      UnknownItem(name, error);
      return std::nullopt;
    }
    auto value = ParseValue(w.substr(eq + 1));
    if (!value) {
      *error = w + ": not a number";
      return std::nullopt;
    }
    if (!McuAccepts(*item, *value)) {
      *error = w + ": " + name + " takes " + McuAcceptedRange(*item);
      return std::nullopt;
    }
    out.push_back({*item, *value});
  }
  if (out.empty()) {
    *error = "name at least one ITEM=VALUE";
    return std::nullopt;
  }
  return out;
}

}  // namespace ctl
