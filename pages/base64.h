// Base64 (RFC 4648, section 4) for embedding image files as data URIs.
#pragma once

#include <string>
#include <string_view>

namespace quarvelin {

// Standard alphabet with "=" padding; no line breaks. Empty in, empty out.
std::string Base64Encode(std::string_view bytes);

}  // namespace quarvelin
