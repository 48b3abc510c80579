#include "standin/uri_filter.h"

namespace quarvelin::standin {

bool MatchesUriFilter(std::wstring_view pattern, std::wstring_view uri) {
  // Greedy matching with one backtrack point: the last '*' seen takes one more
  // character whenever the literal part after it fails. Linear in practice and
  // never recursive, whatever the pattern.
  std::size_t p = 0;
  std::size_t u = 0;
  std::size_t star = std::wstring_view::npos;
  std::size_t resume = 0;
  while (u < uri.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = u;
    } else if (p < pattern.size() && pattern[p] == uri[u]) {
      ++p;
      ++u;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      u = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

}  // namespace quarvelin::standin
