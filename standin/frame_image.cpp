/*
 * Turns a frame's base64 text into pixels and paints them. DecodeBase64 yields the image bytes,
 * and DecodeImage runs them through WIC into a FrameImage of 32-bit BGRA rows. PaintFrame blits
 * those rows at the client's top left and fills the rest of the client area with the background
 * colour. Decoding and painting share only the FrameImage layout: width * 4 bytes per row, top row
 * first.
 */
#include "standin/frame_image.h"

#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

namespace quarvelin::standin {

namespace {

using Microsoft::WRL::ComPtr;

// Maps a character of the standard base64 alphabet to its 6-bit value; -1 for anything else,
// including '=', which the caller handles itself.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Fills only what the frame leaves uncovered: with client 800x600 and a 640x480 frame, the strip
// {640,0,800,600} on the right and {0,480,640,600} below, so the two never overlap.
void FillOutside(HDC dc, const RECT& client, int width, int height, COLORREF background) {
  HBRUSH brush = CreateSolidBrush(background);
  if (width < client.right) {
    const RECT right{width, 0, client.right, client.bottom};
    FillRect(dc, &right, brush);
  }
  if (height < client.bottom) {
    const RECT below{0, height, width < client.right ? width : client.right, client.bottom};
    FillRect(dc, &below, brush);
  }
  DeleteObject(brush);
}

}  // namespace

bool DecodeBase64(std::string_view text, std::string& bytes) {
  bytes.clear();
  // Every four characters carry three bytes, so any other length is rejected before decoding.
  if (text.size() % 4 != 0) return false;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int values[4];
    int padding = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = text[i + static_cast<std::size_t>(j)];
      // '=' counts as padding only in the third or fourth place of the last group; after a pad,
      // any further non-pad character fails the decode.
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        values[j] = 0;
        ++padding;
      } else {
        if (padding > 0) return false;
        values[j] = Base64Value(c);
        if (values[j] < 0) return false;
      }
    }
    // The four 6-bit values form 24 bits: "QQ==" gives 16,16,0,0, so triple is 0x410000, and the
    // two pads leave one byte, 0x41.
    const unsigned triple = (static_cast<unsigned>(values[0]) << 18) | (static_cast<unsigned>(values[1]) << 12) |
                            (static_cast<unsigned>(values[2]) << 6) | static_cast<unsigned>(values[3]);
    bytes.push_back(static_cast<char>((triple >> 16) & 0xFF));
    if (padding < 2) bytes.push_back(static_cast<char>((triple >> 8) & 0xFF));
    if (padding < 1) bytes.push_back(static_cast<char>(triple & 0xFF));
  }
  return true;
}

HRESULT DecodeImage(const std::string& bytes, FrameImage& frame) {
  ComPtr<IWICImagingFactory> factory;
  HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory.GetAddressOf()));
  if (FAILED(result)) return result;
  ComPtr<IWICStream> stream;
  if (FAILED(result = factory->CreateStream(stream.GetAddressOf()))) return result;
  if (FAILED(result = stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                                   static_cast<DWORD>(bytes.size())))) {
    return result;
  }
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(result = factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                       decoder.GetAddressOf()))) {
    return result;
  }
  ComPtr<IWICBitmapFrameDecode> source;
  if (FAILED(result = decoder->GetFrame(0, source.GetAddressOf()))) return result;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(result = factory->CreateFormatConverter(converter.GetAddressOf()))) return result;
  if (FAILED(result = converter->Initialize(source.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                            nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
    return result;
  }
  UINT width = 0;
  UINT height = 0;
  if (FAILED(result = converter->GetSize(&width, &height))) return result;
  frame.Width = static_cast<int>(width);
  frame.Height = static_cast<int>(height);
  // Stride is width * 4, so a 640x480 image takes 1,228,800 bytes; if CopyPixels fails, the sizes
  // stay set over zeroed pixels.
  frame.Bgra.assign(static_cast<std::size_t>(width) * height * 4, 0);
  return converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(frame.Bgra.size()), frame.Bgra.data());
}

void PaintFrame(HDC dc, const RECT& client, const FrameImage& frame, COLORREF background) {
  if (frame.Width > 0 && frame.Height > 0) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = frame.Width;
    info.bmiHeader.biHeight = -frame.Height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(frame.Width), static_cast<DWORD>(frame.Height), 0, 0, 0,
                      static_cast<UINT>(frame.Height), frame.Bgra.data(), &info, DIB_RGB_COLORS);
  }
  FillOutside(dc, client, frame.Width, frame.Height, background);
}

}  // namespace quarvelin::standin
