// The doctor's subcommands. Each takes the arguments after its own name and
// returns the process exit code (2 for a usage error).
#pragma once

#include <span>
#include <string_view>

namespace quarvelin::doctor {

int RunPageCommand(std::span<const std::wstring_view> args);
// Only in a build with the development secret (QUARVELIN_DOCTOR_SIGNS).
int RunSignCommand(std::span<const std::wstring_view> args);
int RunRuntimeCommand(std::span<const std::wstring_view> args);
int RunVersionCommand(std::span<const std::wstring_view> args);
int RunCrashesCommand(std::span<const std::wstring_view> args);
// 0: up to date, updates off or outside the rollout; 10: a verified update is
// staged; 1: refused or failed; 2: wrong usage.
int RunUpdateCommand(std::span<const std::wstring_view> args);

// Writes text to standard output or standard error as UTF-8, unchanged.
void WriteOut(std::string_view utf8);
void WriteErr(std::string_view utf8);
// Prints the usage message on standard error and returns 2.
int UsageError(std::string_view problem);

}  // namespace quarvelin::doctor
