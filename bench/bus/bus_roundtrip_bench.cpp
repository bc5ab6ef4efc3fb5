// A cross-process SendMessageW round trip against a bare sd-bus method call round
// trip, between the same two processes on a private bus, in the same run.
//
//   bus_roundtrip_bench [--iterations N]
#include <signal.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mcu/mcu_protocol.h"
#include "platform/bus/bus.h"
#include "platform/win/win.h"
#include "tests/support/private_bus.h"

namespace {

constexpr UINT kMsg = MSG_MCUSET;  // a message the peer lets in from outside
constexpr char kPath[] = "/org/funsetup/Bench";
constexpr char kInterface[] = "org.funsetup.Bench1";

// Answers the integer it was given plus one, so that the caller can tell a real reply from an
// empty one. A negative return makes sd-bus send the caller an error instead.
int Echo(sd_bus_message* m, void*, sd_bus_error*) {
  int32_t v = 0;
  int r = sd_bus_message_read(m, "i", &v);
  if (r < 0) return r;
  return sd_bus_reply_method_return(m, "i", v + 1);
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Echo", "i", "i", Echo, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// The far end: a window whose procedure answers lParam + 1, and the same answer as a plain method.
int RunPeer() {
  bus::AcceptFromOutside(mcu::kMessagesFromOutside);
  if (!bus::Connect()) return 1;
  sd_bus_slot* slot = nullptr;
  // Registered on the connection that carries the window messages, so one GetMessageW loop serves
  // both kinds of call and both reach the same process.
  if (sd_bus_add_object_vtable(bus::RawConnection(), &slot, kPath, kInterface, kVtable, nullptr) < 0) return 1;
  CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, u"BenchPeer", 0, 0, 0, 0, 0, 0,
                  [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                    return m == kMsg ? l + 1 : DefWindowProcW(h, m, w, l);
                  });
  // Printed once the window and the object both exist: the parent waits for this line before it
  // looks for them.
  std::printf("ready %s\n", bus::UniqueName().c_str());
  // Standard output that is not a terminal is buffered in blocks, so without the flush the line
  // could stay here while the parent waits.
  std::fflush(stdout);
  signal(SIGTERM, [](int) { _exit(0); });
  MSG msg;
  while (GetMessageW(&msg)) DispatchMessageW(&msg);
  return 0;
}

template <class F>
double MicrosPerCall(int n, F call) {
  // Gives the mean over n calls, or -1 as soon as one fails; a mean time is never negative, so the
  // two cannot be confused.
  auto t = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i)
    if (!call(i)) return -1;
  auto d = std::chrono::steady_clock::now() - t;
  return std::chrono::duration<double, std::micro>(d).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    std::printf("usage: bus_roundtrip_bench [--iterations N]\n"
                "a cross-process SendMessageW against a bare sd-bus call, as a ratio\n");
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--peer") == 0) return RunPeer();
  int n = 20000;
  if (argc > 2 && std::strcmp(argv[1], "--iterations") == 0) n = std::max(1, std::atoi(argv[2]));

  std::string error;
  auto daemon = bustest::PrivateBus::Start(&error);
  if (!daemon) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The peer is this same program, started again with --peer, which leads main into RunPeer.
  auto peer = bustest::Child::Start({"/proc/self/exe", "--peer"}, daemon->Address());
  std::string ready = peer ? peer->ReadLine(5000) : "";
  if (ready.rfind("ready ", 0) != 0 || !bus::ConnectTo(daemon->Address())) {
    std::fprintf(stderr, "peer did not start\n");
    return 1;
  }
  HWND window = FindWindowW(nullptr, u"BenchPeer");
  // Taken from the window found above, so that the bare call goes to the process that owns that
  // window.
  std::string dest = bus::PeerName(GetWindowProcess(window));
  sd_bus* raw = bus::RawConnection();

  auto send = [&](int i) { return SendMessageW(window, kMsg, 0, i) == i + 1; };
  auto call = [&](int i) {
    sd_bus_message* reply = nullptr;
    int32_t v = 0;
    // The chain stops at the first failure, so the reply is read only when there is one. The unref
    // below accepts the null that a failed call leaves.
    bool ok = sd_bus_call_method(raw, dest.c_str(), kPath, kInterface, "Echo", nullptr, &reply, "i", i) >= 0 &&
              sd_bus_message_read(reply, "i", &v) >= 0 && v == i + 1;
    sd_bus_message_unref(reply);
    return ok;
  };

  // Unmeasured warm-up for both paths: 2001 calls each for the default 20000. The + 1 keeps at
  // least one call when n is below 10.
  MicrosPerCall(n / 10 + 1, send);
  MicrosPerCall(n / 10 + 1, call);
  // Alternate the two so that a drift of the machine's load touches both alike; keep each one's best round.
  double bestSend = 1e9, bestCall = 1e9;
  for (int round = 0; round < 3; ++round) {
    double s = MicrosPerCall(n, send), c = MicrosPerCall(n, call);
    if (s < 0 || c < 0) {
      std::fprintf(stderr, "a round trip failed\n");
      return 1;
    }
    bestSend = std::min(bestSend, s);
    bestCall = std::min(bestCall, c);
  }
  std::printf("round trips between two processes on a private bus, %d calls a round, best of 3 rounds\n", n);
  std::printf("  SendMessageW to a window of the other process: %8.2f us\n", bestSend);
  std::printf("  bare sd-bus method call (sd_bus_call_method):  %8.2f us\n", bestCall);
  std::printf("  ratio SendMessageW / bare call:                %8.2f\n", bestSend / bestCall);

  bus::Disconnect();
  peer->Signal(SIGTERM);
  peer->Wait(3000);
  return 0;
}
