/*
 * Hashes titles into bus names and keeps the names this process queues for in step with its
 * windows. Update builds the wanted set and compares it with m_held, so two windows with one title
 * need one name and unchanged names cause no traffic.
 */
#include "platform/bus/title_names.h"

#include <cstdint>
#include <cstdio>

#include "platform/base/utf.h"

namespace bus {

std::string TitleNameFor(const std::u16string& title) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : utf::ToUtf8(title)) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::string(kTitlePrefix) + ".T" + hex;
}

void TitleNames::Update(sd_bus* bus, const std::vector<std::u16string>& titles) {
  std::set<std::string> wanted;
  if (!titles.empty()) wanted.insert(kTopLevelName);
  for (const std::u16string& t : titles)
    if (!t.empty()) wanted.insert(TitleNameFor(t));
  for (const std::string& n : m_held)
    if (!wanted.count(n)) sd_bus_release_name_async(bus, nullptr, n.c_str(), nullptr, nullptr);
  for (const std::string& n : wanted)
    if (!m_held.count(n)) sd_bus_request_name_async(bus, nullptr, n.c_str(), SD_BUS_NAME_QUEUE, nullptr, nullptr);
  // Records what was asked for; no answer is awaited.
  m_held = std::move(wanted);
}

}  // namespace bus
