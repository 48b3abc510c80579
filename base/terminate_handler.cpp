// What our programs do with an exception that nothing caught.
//
// GCC's runtime reports one by printing the exception's demangled type to
// stderr before aborting. A windowed program has no stderr, so the report went
// nowhere, while the demangler and the printf machinery it needs made up about
// a fifth of the shell's file. This handler reports on the debugger output,
// where a maintainer of a windowed program looks, and on stderr for the
// console tools, then aborts as before. It replaces the runtime's handler by
// defining the name the runtime's default refers to, so it must reach the
// link as an object file, never from an archive (see base/CMakeLists.txt).
// MSVC's runtime has no such handler and does not build this file.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/debug_line.h"
#include "base/utf_conversion.h"

namespace {

std::string WhatWasThrown() {
  const std::exception_ptr thrown = std::current_exception();
  if (!thrown) return "std::terminate was called with no exception";
  try {
    std::rethrow_exception(thrown);
  } catch (const std::exception& e) {
    return std::string("an exception nothing caught: ") + e.what();
  } catch (...) {
    return "an exception nothing caught, of a type not derived from std::exception";
  }
}

}  // namespace

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  // Reentry (a throw from what() or from the writers) must end the process,
  // not loop or report twice.
  static bool entered = false;
  if (!entered) {
    entered = true;
    const std::string line = "Quarvelin: stopped by " + WhatWasThrown();
    quarvelin::WriteDebugLine(quarvelin::Utf8ToWide(line));
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
  }
  std::abort();
}

}  // namespace __gnu_cxx
