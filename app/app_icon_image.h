// The icon image the overlay paints, read from app_icon.png beside the
// executable once, at start-up, and kept as a 96-by-96 copy.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "state/gdiplus_api.h"

namespace quarvelin {

// directory + "\app_icon.png".
std::wstring AppIconPath(std::wstring_view executableDirectory);

struct PixelSize {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The pixel size a PNG file's header declares (signature and IHDR, the first
// 24 bytes), without decoding anything; nothing when the bytes are no PNG.
std::optional<PixelSize> PngPixelSize(std::string_view firstBytes);

// Neither side 0 nor above MaxAppIconPixels.
bool IsUsableIconSize(PixelSize size);

// The icon decoded once and drawn into a 96-by-96 bitmap, which the overlay
// then paints one to one on every repaint. Null when the file is missing,
// unreadable or of an absurd pixel size (checked from its header before
// anything is decoded), or when memory is short: the overlay then paints its
// fill alone.
std::unique_ptr<Gdiplus::Image> LoadAppIconImage(const std::wstring& path);

}  // namespace quarvelin
