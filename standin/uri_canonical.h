// The form in which a web view reports and requests a URI it was asked to
// navigate to: scheme and host in lower case, and an http(s) URI with no path
// given the root path "/". So "https://Play.Example" is requested, filtered
// and reported as "https://play.example/", as a browser would.
#pragma once

#include <string>
#include <string_view>

namespace quarvelin::standin {

std::wstring CanonicalUri(std::wstring_view uri);

}  // namespace quarvelin::standin
