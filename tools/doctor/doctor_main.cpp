// quarvelin-doctor: the support tool of Quarvelin Desktop.
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>

#include "tools/doctor/doctor_commands.h"

namespace quarvelin::doctor {

namespace {
// The sign line is compiled in only when QUARVELIN_DOCTOR_SIGNS is set, matching the dispatch in
// wmain.
constexpr std::string_view Usage =
    "usage: quarvelin-doctor <command> [arguments]\n"
    "\n"
    "commands:\n"
    "  page loader            write the finished start-up page (UTF-8) to standard output\n"
    "  page error             write the finished connection-error page (UTF-8) to standard output\n"
#if QUARVELIN_DOCTOR_SIGNS
    "  sign [--at SECONDS]    print the three signed request headers for now or for the given second\n"
#endif
    "  runtime [--create]     show the web view runtime the shell would use, and why\n"
    "  crashes [--folder P]   list the shell's crash dumps, newest first: time, version, exception, place\n"
    "  update [--folder P]    check for an update, download and verify it into the staging folder (never installs);\n"
    "                         exit 0: nothing to do, 10: an update is staged, 1: refused or failed\n"
    "  --version              print the product, version, company and copyright\n";

#if !QUARVELIN_DOCTOR_SIGNS
// A players' doctor carries no signing secret: signed headers for any second
// would let anyone with the game forge its requests.
int RefuseSignCommand() {
  // The refusal goes to standard error, and standard output stays empty.
  WriteErr(
      "quarvelin-doctor: sign is not available: this is a players' build, which carries no signing secret. "
      "Only a development build, with the development secret, has this command.\n");
  // 2 is the same code a usage error returns.
  return 2;
}
#endif
}  // namespace

void WriteOut(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  // Flushing after each write keeps standard output and standard error in the order they were
  // written when both go to one console or file.
  std::fflush(stdout);
}

void WriteErr(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

// With an empty problem, only the usage text is printed.
int UsageError(std::string_view problem) {
  if (!problem.empty()) {
    WriteErr("quarvelin-doctor: ");
    WriteErr(problem);
    WriteErr("\n\n");
  }
  WriteErr(Usage);
  return 2;
}

}  // namespace quarvelin::doctor

// wmain receives the arguments as UTF-16, so non-ASCII paths reach the subcommands intact.
int wmain(int argc, wchar_t** argv) {
  using namespace quarvelin::doctor;
  // Bytes out exactly as written: no newline translation.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);

  // argv[0] is skipped when present; with argc 0 the list is empty and leads to the usage error.
  std::vector<std::wstring_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (args.empty()) return UsageError("no command given");
  const std::wstring_view command = args.front();
  // Each subcommand sees only the arguments after its own name.
  const std::span<const std::wstring_view> rest(args.data() + 1, args.size() - 1);
  // Commands match exactly and are case-sensitive; "--version" is dispatched like any other
  // command name.
  if (command == L"page") return RunPageCommand(rest);
#if QUARVELIN_DOCTOR_SIGNS
  if (command == L"sign") return RunSignCommand(rest);
#else
  if (command == L"sign") return RefuseSignCommand();
#endif
  if (command == L"runtime") return RunRuntimeCommand(rest);
  if (command == L"crashes") return RunCrashesCommand(rest);
  if (command == L"update") return RunUpdateCommand(rest);
  if (command == L"--version") return RunVersionCommand(rest);
  // Anything unmatched, including a leading option other than --version, ends here with exit code
  // 2.
  return UsageError("unknown command");
}
