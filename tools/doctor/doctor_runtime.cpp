#include "tools/doctor/doctor_commands.h"

namespace quarvelin::doctor {

// Placeholder until this command lands.
int RunRuntimeCommand(std::span<const std::wstring_view>) { return UsageError("'runtime' is not available in this build"); }

}  // namespace quarvelin::doctor
