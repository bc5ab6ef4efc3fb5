#include "platform/bus/accepted.h"

namespace bus {

bool IsAcceptedFromOutside(UINT message) {
  for (const AcceptedMessage& a : kAcceptedFromOutside)
    if (a.message == message) return true;
  return false;
}

}  // namespace bus
