#include "app/app_icon_image.h"

#include <new>

#include "config/app_constants.h"

namespace quarvelin {

std::wstring AppIconPath(std::wstring_view executableDirectory) {
  std::wstring path(executableDirectory);
  path += L'\\';
  path += AppIconFileName;
  return path;
}

std::unique_ptr<Gdiplus::Image> LoadAppIconImage(const std::wstring& path) {
  // GDI+ objects live in GDI+'s own heap (their operator new/delete), whose
  // allocation reports exhaustion with null rather than an exception; take the
  // memory first so that a null never reaches the constructor.
  void* memory = Gdiplus::DllExports::GdipAlloc(sizeof(Gdiplus::Image));
  if (memory == nullptr) return nullptr;
  return std::unique_ptr<Gdiplus::Image>(::new (memory) Gdiplus::Image(path.c_str(), FALSE));
}

}  // namespace quarvelin
