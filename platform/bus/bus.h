// Windows of other processes, over D-Bus. Once connected, FindWindowW, SendMessageW,
// PostMessageW and HWND_BROADCAST reach the top-level windows of every process on
// the bus that runs this layer (or speaks its interface, docs/bus-interface.md).
// Without a bus nothing changes: the process sees only its own windows.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wintypes.h"

struct sd_bus;

namespace bus {

inline constexpr int kDefaultSendTimeoutMs = 3000;

// Joins the bus named by DBUS_SESSION_BUS_ADDRESS, else the user's session bus, and
// installs itself with SetRemoteWindows. A taken name does not stop it: it takes another. When it
// cannot join: one debug line, false, and *why (if given) says what failed. A connection lost
// later is joined again at the same address by the message loop, with the names claimed again.
bool Connect(std::string* why = nullptr);
bool ConnectTo(const std::string& address, std::string* why = nullptr);
// The messages other processes may deliver to this process's windows, replacing the list before;
// before or after Connect. Input-like messages (WM_COMMAND, BM_SETCHECK, ...) from outside would let
// any program on the bus click our controls, so a program lists only its protocol. Until it does,
// everything from outside is dropped with a debug line.
void AcceptFromOutside(std::span<const UINT> messages);

// Not from inside a window procedure that a message of another process is running.
void Disconnect();
// Connect succeeded and Disconnect has not been called (while the bus is away too).
bool IsConnected();

// How long a send to another process (and each part of a broadcast or a lookup)
// may take before it counts as unanswered and returns 0.
void SetSendTimeoutMs(int ms);
int SendTimeoutMs();
// The value of --bus-timeout-ms: whole milliseconds, 1 to 600000.
std::optional<int> ParseTimeoutMs(std::string_view text);

// This process's unique bus name; "" when not connected.
std::string UniqueName();
// Requests a well-known name of the program's own (the MCU transfer process's, say), without
// queueing for it, so that others can trust its windows by who holds the name. False, with one debug
// line, when another process holds it, the bus's policy refuses it, or there is no bus.
bool ClaimReservedName(const std::string& name);
// The unique name of the process holding name; "" when nobody holds it or there is no bus.
// Bounded by the send bound.
std::string ReservedNameOwner(const std::string& name);

// From inside a window procedure running a message that another process sent: answer that send
// with org.freedesktop.DBus.Error.InvalidArgs and reason instead of the procedure's result, so a
// script can tell a refusal from a value (our own SendMessageW still sees 0). Nothing otherwise.
void RefuseCurrentSend(const std::string& reason);

// The unique bus name behind a bus id from GetMessageSource or GetWindowProcess.
std::string PeerName(DWORD process);
// The top-level windows of another process, asked afresh.
std::vector<HWND> WindowsOf(DWORD process);
// Runs from the message loop when another process reports that its top-level windows changed.
void SetPeerWindowsChangedHook(std::function<void(DWORD process)> hook);

// Waits up to timeoutMs for bus traffic and handles it as the message loop would:
// sent messages run their window procedures, posted ones are queued.
void Pump(int timeoutMs);

// The connection itself, for measuring a bare method call beside SendMessageW.
::sd_bus* RawConnection();

}  // namespace bus
