// The two embedded page templates, made at build time from
// pages/templates/*.html (UTF-16, non-ASCII text intact).
#pragma once

#include <string_view>

namespace quarvelin {

extern const std::wstring_view LoaderPageTemplate;
extern const std::wstring_view ErrorPageTemplate;

}  // namespace quarvelin
