// Many other processes for the growth benchmark, in one program: N connections to the bus, each
// holding a name in the window namespace, matching the broadcast signal as our processes do (they
// follow nothing else of processes they never looked up), and answering
// ListWindows with one window of its own title, whose title names it claims. With --silent it takes
// a process name only (no window) and never answers.
//
//   name_holder --count N [--silent]
#include <poll.h>
#include <signal.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/bus/names.h"
#include "platform/bus/title_names.h"

namespace {

using bus::kInterface;
using bus::kNamePrefix;
using bus::kObjectPath;

struct Holder {
  sd_bus* bus = nullptr;
  std::string title;
};

int ListWindows(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* h = static_cast<Holder*>(userdata);
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(m, &reply);
  if (r >= 0) r = sd_bus_message_append(reply, "a(us)", 1, 65536u, h->title.c_str());
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r < 0 ? r : 1;
}

int Ignore(sd_bus_message*, void*, sd_bus_error*) { return 0; }

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("ListWindows", "", "a(us)", ListWindows, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

bool Join(Holder* h, int index, const char* address, bool silent) {
  h->title = "Holder " + std::to_string(getpid()) + "." + std::to_string(index);
  std::string name = std::string(kNamePrefix) + ".B" + std::to_string(getpid()) + "_" + std::to_string(index);
  return sd_bus_new(&h->bus) >= 0 && sd_bus_set_address(h->bus, address) >= 0 && sd_bus_set_bus_client(h->bus, 1) >= 0 &&
         sd_bus_start(h->bus) >= 0 && sd_bus_add_object_vtable(h->bus, nullptr, kObjectPath, kInterface, kVtable, h) >= 0 &&
         sd_bus_match_signal(h->bus, nullptr, nullptr, kObjectPath, kInterface, "Broadcast", Ignore, nullptr) >= 0 &&
         sd_bus_request_name(h->bus, name.c_str(), 0) >= 0 &&
         (silent || (sd_bus_request_name(h->bus, bus::TitleNameFor(utf::FromUtf8(h->title)).c_str(), SD_BUS_NAME_QUEUE) >= 0 &&
                     sd_bus_request_name(h->bus, bus::kTopLevelName, SD_BUS_NAME_QUEUE) >= 0));
}

}  // namespace

int main(int argc, char** argv) {
  int count = 1;
  bool silent = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) count = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--silent") == 0) silent = true;
  }
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || count < 1) return 2;
  signal(SIGTERM, [](int) { _exit(0); });
  std::vector<Holder> holders(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    if (!Join(&holders[i], i, address, silent)) {
      std::fprintf(stderr, "name_holder: connection %d could not join\n", i);
      return 1;
    }
  std::printf("ready %d\n", count);
  std::fflush(stdout);
  if (silent) {
    for (;;) pause();
  }
  std::vector<pollfd> fds(holders.size());
  for (;;) {
    for (size_t i = 0; i < holders.size(); ++i) {
      while (sd_bus_process(holders[i].bus, nullptr) > 0) {
      }
      fds[i] = pollfd{sd_bus_get_fd(holders[i].bus), static_cast<short>(sd_bus_get_events(holders[i].bus)), 0};
    }
    if (poll(fds.data(), fds.size(), -1) < 0) return 1;
  }
}
