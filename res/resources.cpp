#include "res/resources.h"

namespace res {

void RegisterResources() {
  // The window system keys each resource by its number, so registering again replaces like with like.
  RegisterDialogTemplate(&SetupDialogTemplate());
  RegisterDialogTemplate(&MachineNoDialogTemplate());
  RegisterIconGroup(&AppIconGroup());
}

}  // namespace res
