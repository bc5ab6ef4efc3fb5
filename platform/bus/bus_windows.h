// The window system's view of other processes' windows (IRemoteWindows), on one sd-bus connection.
//
// sd-bus forbids running sd_bus_process from inside its own callbacks, and a window
// procedure may itself send to another process. So the callbacks only record: a sent
// message is kept with its call and run (and answered) afterwards, outside sd-bus,
// by the loop's wait source or by a send that is waiting for its own answer.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "platform/bus/peer_table.h"
#include "platform/win/win.h"

namespace bus {

class BusWindows final : public IRemoteWindows {
 public:
  // nullptr, with a debug line, when the bus cannot be reached. Empty address: the session bus.
  static std::unique_ptr<BusWindows> Open(const std::string& address);
  ~BusWindows() override;

  HWND Find(const std::u16string& windowName) override;
  bool IsRemote(HWND hwnd) override;
  DWORD OwnerOf(HWND hwnd) override;
  LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Broadcast(UINT msg, WPARAM wParam, LPARAM lParam, bool send) override;
  void LocalWindowsChanged() override;

  const std::string& UniqueName() const { return unique_; }
  std::string PeerName(DWORD id) const { return peers_.NameOf(id); }
  std::vector<HWND> WindowsOf(DWORD id);
  void SetPeerWindowsChangedHook(std::function<void(DWORD)> hook) { changedHook_ = std::move(hook); }
  void Pump(int timeoutMs);
  sd_bus* Raw() const { return bus_; }

 private:
  using Clock = std::chrono::steady_clock;

  struct Call;
  // A SendMessage or PostMessage call from another process.
  struct Incoming {
    sd_bus_message* call;  // kept (referenced) only for sends still to be answered
    DWORD source;
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };

  explicit BusWindows(sd_bus* b);
  bool Start();
  Clock::time_point Deadline() const;

  // Reads everything the connection has; false once the connection is lost.
  bool Drain();
  // Runs the recorded sent messages and window-change reports.
  void RunDeferred();
  void OnReadable();
  void Kick();
  // Handles bus traffic until done() or the deadline; sent messages run meanwhile only if runSends.
  bool WaitFor(const std::function<bool()>& done, Clock::time_point deadline, bool runSends);
  void Broken(int error);

  std::vector<std::string> PeerBusNames(Clock::time_point deadline);
  // Reads the call's arguments: <0 on a malformed call, 0 when the message is not let in, 1 when it is.
  int ReadIncoming(sd_bus_message* m, const char16_t* how, Incoming* in);

  static int OnSendMessage(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnPostMessage(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnListWindows(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnNameOwnerChanged(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnWindowsChanged(sd_bus_message* m, void* self, sd_bus_error* error);

  sd_bus* bus_ = nullptr;
  sd_bus_slot* objectSlot_ = nullptr;
  sd_bus_slot* ownerMatch_ = nullptr;
  sd_bus_slot* changedMatch_ = nullptr;
  int busFd_ = -1;
  int kickFd_ = -1;
  bool broken_ = false;
  std::string unique_;
  std::string wellKnown_;
  PeerTable peers_;
  std::deque<Incoming> pending_;
  std::deque<DWORD> changed_;
  std::function<void(DWORD)> changedHook_;
};

}  // namespace bus
