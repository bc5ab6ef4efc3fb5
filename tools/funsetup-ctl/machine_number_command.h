// funsetup-ctl machine-number set VALUE: the keypad's "设置编号" from a script, with the
// keypad's rules, its library and its isolated SetAreaCode call.
#pragma once

#include "tools/funsetup-ctl/commands.h"

namespace ctl {

int RunMachineNumber(const Options& options, const Operands& operands);

}  // namespace ctl
