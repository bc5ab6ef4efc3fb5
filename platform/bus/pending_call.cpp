/*
 * Sends one sd-bus call asynchronously and holds its slot and a reference to its reply; the
 * destructor drops the slot first, so OnReply cannot run on a dead object.
 */
#include "platform/bus/pending_call.h"

namespace bus {

PendingCall::~PendingCall() {
  sd_bus_slot_unref(m_slot);
  sd_bus_message_unref(m_reply);
}

bool PendingCall::Start(sd_bus* bus, const Message& call, uint64_t timeoutUs) {
  return call && sd_bus_call_async(bus, &m_slot, call.get(), &PendingCall::OnReply, this, timeoutUs) >= 0;
}

int PendingCall::OnReply(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* c = static_cast<PendingCall*>(self);
  if (!c->m_reply) c->m_reply = sd_bus_message_ref(m);
  return 1;
}

}  // namespace bus
