// Names that say which titles a process's top-level windows carry, so a lookup asks the daemon who
// claims one title instead of asking every process for its windows. Each process queues for the name
// of each title it shows; the daemon keeps every claimant in order (ListQueuedOwners) and drops a
// process's claims when it leaves.
#pragma once

#include <systemd/sd-bus.h>

#include <set>
#include <string>
#include <vector>

namespace bus {

// Outside the process namespace, so a title coming or going never looks like a process leaving.
inline constexpr char kTitlePrefix[] = "org.funsetup.Titles";

// Queued for by every process with at least one top-level window, titled or not: the processes a
// sent broadcast must hear from.
inline constexpr char kTopLevelName[] = "org.funsetup.Titles.TopLevel";

// kTitlePrefix + ".T" + 16 hex digits of a 64-bit FNV-1a hash of the title's UTF-8. Two titles that
// share a hash only share a queue: the lookup confirms the title in each claimant's window list.
std::string TitleNameFor(const std::u16string& title);

class TitleNames {
 public:
  // titles: one for each top-level window. Queues for the names of titles newly shown and releases those of titles gone; asynchronous, so a
  // window change costs no round trip. The requests go out before anything this process sends
  // afterwards, so whoever hears of the change from it finds the names already claimed.
  void Update(sd_bus* bus, const std::vector<std::u16string>& titles);

 private:
  std::set<std::string> m_held;
};

}  // namespace bus
