// Request filters as the web view takes them: a URI pattern in which each '*'
// stands for any run of characters (none included); everything else must match
// exactly, case included.
#pragma once

#include <string_view>

namespace quarvelin::standin {

bool MatchesUriFilter(std::wstring_view pattern, std::wstring_view uri);

}  // namespace quarvelin::standin
