#include "app/app_icon_image.h"

#include <new>
#include <utility>

#include "config/app_constants.h"
#include "pages/read_file_start.h"

namespace quarvelin {

namespace {

// GDI+ objects live in GDI+'s own heap (their operator new/delete), whose
// allocation reports exhaustion with null rather than an exception; take the
// memory first so that a null never reaches the constructor.
template <typename T, typename... Args>
std::unique_ptr<T> NewGdiplusObject(Args&&... args) {
  void* memory = Gdiplus::DllExports::GdipAlloc(sizeof(T));
  if (memory == nullptr) return nullptr;
  return std::unique_ptr<T>(::new (memory) T(std::forward<Args>(args)...));
}

std::uint32_t BigEndian32(std::string_view bytes, size_t at) {
  std::uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

std::wstring AppIconPath(std::wstring_view executableDirectory) {
  std::wstring path(executableDirectory);
  path += L'\\';
  path += AppIconFileName;
  return path;
}

std::optional<PixelSize> PngPixelSize(std::string_view firstBytes) {
  constexpr std::string_view Signature("\x89PNG\r\n\x1a\n", 8);
  if (firstBytes.size() < 24 || firstBytes.substr(0, 8) != Signature || firstBytes.substr(12, 4) != "IHDR") {
    return std::nullopt;
  }
  return PixelSize{BigEndian32(firstBytes, 16), BigEndian32(firstBytes, 20)};
}

bool IsUsableIconSize(PixelSize size) {
  return size.Width > 0 && size.Height > 0 && size.Width <= MaxAppIconPixels && size.Height <= MaxAppIconPixels;
}

std::unique_ptr<Gdiplus::Image> LoadAppIconImage(const std::wstring& path) {
  // A small file can declare a huge image; the header says so before any
  // decoding would cost the memory.
  if (const auto declared = PngPixelSize(ReadFileStart(path, 24)); declared && !IsUsableIconSize(*declared)) {
    return nullptr;
  }
  auto file = NewGdiplusObject<Gdiplus::Image>(path.c_str(), FALSE);
  if (!file || file->GetLastStatus() != Gdiplus::Ok || file->GetType() == Gdiplus::ImageTypeUnknown) return nullptr;
  // Other formats, or a PNG whose header lied: the decoder's size decides.
  if (!IsUsableIconSize(PixelSize{file->GetWidth(), file->GetHeight()})) return nullptr;

  auto icon = NewGdiplusObject<Gdiplus::Bitmap>(OverlayIconSize, OverlayIconSize, PixelFormat32bppPARGB);
  if (!icon || icon->GetLastStatus() != Gdiplus::Ok) return nullptr;
  {
    // The one decode and scaling, with GDI+'s default quality, as the overlay
    // would draw it; every repaint then copies 96 by 96 pixels.
    Gdiplus::Graphics graphics(icon.get());
    if (graphics.GetLastStatus() != Gdiplus::Ok) return nullptr;
    if (graphics.DrawImage(file.get(), 0, 0, OverlayIconSize, OverlayIconSize) != Gdiplus::Ok) return nullptr;
  }
  return icon;
}

}  // namespace quarvelin
