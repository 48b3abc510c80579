#include "pages/replace_all.h"

namespace quarvelin {

std::wstring ReplaceAll(std::wstring text, std::wstring_view placeholder, std::wstring_view value) {
  // An empty placeholder would match everywhere and never advance.
  if (placeholder.empty()) return text;
  size_t position = 0;
  while (placeholder.size() <= text.size() && position <= text.size() - placeholder.size()) {
    position = text.find(placeholder, position);
    if (position == std::wstring::npos) break;
    text.replace(position, placeholder.size(), value);
    position += value.size();
  }
  return text;
}

}  // namespace quarvelin
