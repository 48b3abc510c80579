#include "host/cng_functions.h"

namespace quarvelin {

// The BCrypt* functions the program is linked with: a test program's fake CNG.
const CngFunctions* Cng() noexcept {
  static const CngFunctions functions{&BCryptOpenAlgorithmProvider, &BCryptCloseAlgorithmProvider, &BCryptCreateHash,
                                      &BCryptHashData, &BCryptFinishHash, &BCryptDestroyHash};
  return &functions;
}

}  // namespace quarvelin
