// A painted frame from the browser: decoded once on arrival (base64, then the
// image through the platform's imaging component) into 32-bit top-down rows,
// painted as they are into the window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvelin::standin {

struct FrameImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Bgra;  // width * height * 4, top row first
};

// Standard base64 with padding; false for anything else.
bool DecodeBase64(std::string_view text, std::string& bytes);
// A JPEG or PNG in memory; needs COM on the calling thread.
HRESULT DecodeImage(const std::string& bytes, FrameImage& frame);
// The frame at the top left of client, the background colour around it.
void PaintFrame(HDC dc, const RECT& client, const FrameImage& frame, COLORREF background);

}  // namespace quarvelin::standin
