// One method call of ours in flight. The reply (or error) is kept until read; ending the object
// cancels a call that was not answered, so a late answer finds nobody.
#pragma once

#include <systemd/sd-bus.h>

#include "platform/bus/wire.h"

namespace bus {

class PendingCall {
 public:
  PendingCall() = default;
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall();

  // Sends the call; false when it is null or cannot be sent. timeoutUs 0: sd-bus's default; past
  // it, sd-bus answers the call with an error itself.
  bool Start(sd_bus* bus, const Message& call, uint64_t timeoutUs = 0);
  bool Done() const { return m_reply != nullptr; }
  // Answered with a method return, not an error.
  bool Ok() const { return m_reply && !sd_bus_message_is_method_error(m_reply, nullptr); }
  sd_bus_message* Reply() const { return m_reply; }

 private:
  static int OnReply(sd_bus_message* m, void* self, sd_bus_error* error);

  sd_bus_slot* m_slot = nullptr;
  sd_bus_message* m_reply = nullptr;
};

}  // namespace bus
