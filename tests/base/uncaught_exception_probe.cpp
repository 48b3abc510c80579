// Ends the way its argument says, linked with the programs' own report of an
// exception nothing caught:
//   standard   throws std::runtime_error("probe fault")
//   foreign    throws an int
//   terminate  calls std::terminate with no exception
#include <exception>
#include <stdexcept>
#include <string_view>

int main(int argc, char** argv) {
  const std::string_view how = argc > 1 ? argv[1] : "";
  if (how == "standard") throw std::runtime_error("probe fault");
  if (how == "foreign") throw 7;
  if (how == "terminate") std::terminate();
  return 0;
}
