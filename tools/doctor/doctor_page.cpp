#include "tools/doctor/doctor_commands.h"

namespace quarvelin::doctor {

// Placeholder until this command lands.
int RunPageCommand(std::span<const std::wstring_view>) { return UsageError("'page' is not available in this build"); }

}  // namespace quarvelin::doctor
