// quarvelin-doctor --version: the version information the programs carry in
// their version resources (the same generated values), one `Name: value` line
// each, like the other commands.
#include <string>

#include "tools/doctor/doctor_commands.h"
#include "version_info.h"

namespace quarvelin::doctor {

int RunVersionCommand(std::span<const std::wstring_view> args) {
  if (!args.empty()) return UsageError("--version takes no arguments");
  std::string text;
  for (const auto& [name, value] : {std::pair{"Product", ProductName}, std::pair{"Version", ProductVersion},
                                    std::pair{"Company", CompanyName}, std::pair{"Copyright", Copyright}}) {
    text += name;
    text += ": ";
    text += value;
    text += '\n';
  }
  WriteOut(text);
  return 0;
}

}  // namespace quarvelin::doctor
