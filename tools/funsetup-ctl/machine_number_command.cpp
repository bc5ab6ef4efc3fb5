/*
 * Checks the number, then the device root, and only then hands the number to the area code library
 * through SetMachineNumber. The root reaches the library by an environment variable and the
 * library folder by a process-wide setting, so both must be in place before that call. The result
 * goes to stdout as text or JSON, and any further reason to stderr.
 */
#include "tools/funsetup-ctl/machine_number_command.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "machineno/machine_number_rules.h"
#include "peers/areacode/areacode.h"
#include "platform/base/utf.h"
#include "platform/dll/dll.h"
#include "platform/fs/device_path.h"
#include "tools/funsetup-ctl/json_text.h"

namespace ctl {
namespace {

constexpr char kCommand[] = "machine-number";

}  // namespace

int RunMachineNumber(const Options& options, const Operands& operands) {
  if (operands.size() != 2 || operands[0] != "set")
    return Fail(kCommand, "usage: machine-number set VALUE (funsetup-ctl machine-number --help)", 2);
  const std::u16string number = utf::FromUtf8(operands[1]);
  // Refused before anything is loaded or called, as the keypad could never type it.
  if (std::string why = machineno::NumberRefusal(number); !why.empty())
    return Fail(kCommand, "'" + operands[1] + "' is not a machine number: " + why, 2);

  // The library keeps the number under the device root, as it does for the dialog.
  const std::string root = fs::DeviceRoot();
  // Checked here so that a bad root is reported as such, with the system's message when there is
  // one, before the library is involved.
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::status(root, ec)))
    return Fail(kCommand, "cannot use " + root + " as the device root: " + (ec ? ec.message() : "not a folder"), 1);
  setenv(areacode::kRootEnv, root.c_str(), 1);
  if (!options.libDir.empty()) dll::SetLibraryFolder(options.libDir);

  const machineno::MachineNumberCall call = machineno::SetMachineNumber(dll::LibraryFolder(), number);
  const machineno::AreaCodeResult result = call.outcome.result;
  const char16_t* shown = machineno::AreaCodeResultText(result);
  const std::string text = utf::ToUtf8(shown ? shown : u"");
  // The reason adds to the result line below and does not replace it; Fail's return value is
  // dropped because the last line decides the status.
  if (!call.outcome.why.empty()) {
    std::string why = utf::ToUtf8(call.outcome.why);
    while (!why.empty() && why.back() == '\n') why.pop_back();
    Fail(kCommand, why, 1);
  }
  const bool printed = options.json ? PrintLine(JsonObject({{"result", JsonString(std::string(machineno::ResultWordOf(result)))},
                                                            {"text", JsonString(text)}}))
                                    : PrintLine(text);
  // Success needs both the set number and a written result line, so a closed stdout gives 1 even
  // though the number was set.
  return result == machineno::AreaCodeResult::kSet && printed ? 0 : 1;
}

}  // namespace ctl
