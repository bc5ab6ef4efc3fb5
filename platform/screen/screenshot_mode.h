// Inside the screen: running unseen. Headless shows nothing; with a screenshot path the first
// frame, painted once the dialog is up and the queue is empty, goes to a PNG.
#pragma once

#include "platform/screen/screen.h"

namespace screen {

// Sets the screen size; with a screenshot path, arms the idle hook that takes the shot.
void OpenUnseen(const ScreenOptions& options);
void CloseUnseen();
bool UnseenIsOpen();

}  // namespace screen
