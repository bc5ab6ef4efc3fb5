// The window-system operations the dialogs are written against: handles,
// window procedures, built-in controls, a message queue and a modal loop.
// Each concern has its own header; this one brings them all.
#pragma once

#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/dialog_template.h"
#include "platform/win/geometry.h"
#include "platform/win/input.h"
#include "platform/win/messages.h"
#include "platform/win/mouse.h"
#include "platform/win/queue.h"
#include "platform/win/remote.h"
#include "platform/win/resources.h"
#include "platform/win/styles.h"
#include "platform/win/window.h"
#include "platform/win/z_order.h"
