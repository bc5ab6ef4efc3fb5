// The command table of funsetup-ctl and its --help texts.
#pragma once

#include <string>

#include "tools/funsetup-ctl/commands.h"

namespace ctl {

struct CommandInfo {
  const char* name;
  const char* usage;    // after "funsetup-ctl [options] "
  const char* summary;  // one line for the list
  const char* details;  // the rest of the command's --help
  int (*run)(const Options&, const Operands&);  // nullptr: a bus command, run by name
};

const CommandInfo* FindCommand(const std::string& name);
std::string ProgramHelp();
std::string CommandHelp(const CommandInfo& command);

}  // namespace ctl
