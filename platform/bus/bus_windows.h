// The window system's view of other processes' windows (IRemoteWindows), on one sd-bus connection.
//
// sd-bus forbids running sd_bus_process from inside its own callbacks, and a window
// procedure may itself send to another process. So the callbacks only record: a sent
// message is kept with its call and run (and answered) afterwards, outside sd-bus,
// by the loop's wait source or by a send that is waiting for its own answer.
//
// A lost connection (the daemon ended) is joined again at the same address after a back-off, as a
// new member: every other process's windows are gone, our names are claimed again.
//
// Its rooms: bus_windows.cpp the connection and our object on it, bus_pump.cpp the waiting and the
// rejoining,
// bus_incoming.cpp what other processes call on us, bus_outgoing.cpp our calls to them.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "platform/bus/connection.h"
#include "platform/bus/peer_table.h"
#include "platform/bus/pending_call.h"
#include "platform/bus/title_names.h"
#include "platform/win/win.h"

namespace bus {

class BusWindows final : public IRemoteWindows {
 public:
  using Clock = std::chrono::steady_clock;

  // nullptr, with a debug line and *why (if given), when the bus cannot be reached or joined.
  // Empty address: the session bus.
  static std::unique_ptr<BusWindows> Open(const std::string& address, std::string* why = nullptr);
  ~BusWindows() override;

  HWND Find(const std::u16string& windowName) override;
  bool IsRemote(HWND hwnd) override;
  DWORD OwnerOf(HWND hwnd) override;
  bool Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result) override;
  BOOL Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Broadcast(UINT msg, WPARAM wParam, LPARAM lParam, bool send) override;
  void LocalWindowsChanged() override;

  const std::string& UniqueName() const { return m_unique; }
  std::string PeerName(DWORD id) const { return m_peers.NameOf(id); }
  std::vector<HWND> WindowsOf(DWORD id);
  void SetPeerWindowsChangedHook(std::function<void(DWORD)> hook) { m_changedHook = std::move(hook); }
  void Pump(int timeoutMs);
  sd_bus* Raw() const { return m_bus; }
  void RefuseCurrentSend(const std::string& reason) {
    if (m_refusal) *m_refusal = reason;
  }
  // A well-known name outside the namespace, not queued for; false with a debug line. Claimed
  // again whenever the bus is joined again.
  bool ClaimName(const std::string& name);
  // The unique name holding name, "" when nobody does (or no answer by the deadline).
  std::string NameOwner(const std::string& name, Clock::time_point deadline);

 private:
  using Calls = std::vector<std::unique_ptr<PendingCall>>;

  // A SendMessage or PostMessage call from another process.
  struct Incoming {
    Message call;  // kept only for sends still to be answered
    DWORD source;
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };

  BusWindows(Connection b, std::string address);
  // "" when joined, else what failed. Offers our object on m_bus and takes a name of the namespace.
  std::string Start();
  // Claims the reserved names and the titles of this process's windows on a fresh connection.
  void ClaimNames();
  // Takes the preferred element of the namespace or, when another process holds it, a random one.
  std::string JoinNamespace();
  // timeoutMs, or the bus's bound when timeoutMs is 0 or longer than it.
  int BoundMs(UINT timeoutMs) const;
  // Now plus BoundMs(timeoutMs).
  Clock::time_point Deadline(UINT timeoutMs = 0) const;
  // The peer's bus name for a window handle of ours; "" when the window or its process is gone.
  std::string DestinationOf(HWND hwnd, HWND* remote) const;

  // bus_pump.cpp
  // Reads everything the connection has and applies the window listings that came in; false once
  // the connection is lost.
  bool Drain();
  // Waits for the connection until the deadline or sd-bus's own next timeout, beside what the
  // window system watches while a send is blocked.
  void WaitOnBus(Clock::time_point deadline);
  // Runs the recorded sent messages and window-change reports.
  void RunDeferred();
  void OnReadable();
  void Kick();
  // Handles bus traffic until done() or the deadline; sent messages run meanwhile only if runSends.
  bool WaitFor(const std::function<bool()>& done, Clock::time_point deadline, bool runSends);
  bool Await(const PendingCall& call, Clock::time_point deadline, bool runSends);
  void Broken(int error);
  // After a loss: one attempt to join again, else the next attempt armed after the back-off.
  void TryRejoin();
  void ArmRejoin();
  // Refusals were counted instead of logged: their count is said once their second is over.
  void SayUnloggedLater();

  // bus_incoming.cpp
  // Reads the call's arguments: <0 on a malformed call or a refusal (then *error says which), 1 when
  // the message is let in.
  int ReadIncoming(sd_bus_message* m, const char16_t* how, Incoming* in, sd_bus_error* error);
  static int OnSendMessage(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnPostMessage(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnListWindows(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnWindowsChanged(sd_bus_message* m, void* self, sd_bus_error* error);

  // interests.cpp
  // What this process follows: the claimants of a title (or reserved name) it looked up, and the
  // leaving and window changes of a process whose windows it holds handles of. Each is one match
  // rule, added once and without waiting.
  void FollowName(const std::string& name);
  void FollowPeer(DWORD peer);
  static int OnFollowedOwnerChanged(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnPeerPresence(sd_bus_message* m, void* self, sd_bus_error* error);

  // bus_broadcast.cpp
  int MatchBroadcasts();
  static int OnBroadcast(sd_bus_message* m, void* self, sd_bus_error* error);

  // bus_outgoing.cpp
  // Lists peer's windows again in the background; when the answer comes, windows it leaves out are
  // gone and this process's windows hear of the change.
  void StartListing(DWORD peer);
  void CollectListings();
  // Reads peer's ListWindows reply; when it is a list, visit sees each window, and the peer counts as
  // heard from and its windows missing from the list as gone; an error or a bad shape changes nothing.
  void TakeWindowList(DWORD peer, sd_bus_message* reply, const std::function<void(HWND, const char*)>& visit);
  // Claims the names of this process's window titles (title_names.h).
  void SyncTitleNames();
  // WindowsChanged goes to every process, so it waits for the loop: one signal for every change of a
  // burst, and none of it in front of the calls that a start-up makes meanwhile.
  void AnnounceWindowsLater();
  // Queues a PostMessage call without flushing; false when it could not be queued.
  bool QueuePost(const std::string& dest, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  sd_bus* m_bus = nullptr;
  std::string m_address;  // as given to Open: "" is the session bus
  std::vector<std::string> m_reserved;  // names asked for with ClaimName, claimed again on rejoining
  int m_rejoinFd = -1;  // timerfd of the next attempt while broken
  int m_unloggedFd = -1;  // timerfd for the counts of refusals not logged
  bool m_unloggedArmed = false;
  Backoff m_backoff;
  sd_bus_slot* m_objectSlot = nullptr;
  sd_bus_slot* m_broadcastMatch = nullptr;
  bool m_announce = false;
  std::set<std::string> m_followed;
  std::map<uint64_t, std::string> m_presenceChecks;  // cookie of a NameHasOwner call: the unique name
  TitleNames m_titles;
  int m_busFd = -1;
  int m_kickFd = -1;
  bool m_broken = false;
  std::string m_unique;
  std::string m_wellKnown;
  PeerTable m_peers;
  std::deque<Incoming> m_pending;
  std::deque<DWORD> m_changed;
  std::vector<std::pair<DWORD, std::unique_ptr<PendingCall>>> m_listings;
  std::function<void(DWORD)> m_changedHook;
  // The refusal slot of the send from another process whose window procedure runs now.
  std::optional<std::string>* m_refusal = nullptr;
};

}  // namespace bus
