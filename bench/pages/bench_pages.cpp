// Figures for the pages: how long building the start-up page takes with the
// shipped images and with large logos (growth should stay linear in the
// image size), and Base64Encode throughput.
//
//   bench_pages pages <directory with the shipped images> <work directory>
//   bench_pages base64 <input file> <output file>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "config/app_constants.h"
#include "pages/base64.h"
#include "pages/page_builders.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work>
double MedianMilliseconds(int runs, Work work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A directory holding the shipped icon and a logo of the given size.
std::filesystem::path LogoDirectory(const std::filesystem::path& work, const std::filesystem::path& shipped, size_t logoBytes) {
  const std::filesystem::path directory = work / ("logo-" + std::to_string(logoBytes));
  std::filesystem::create_directories(directory);
  std::filesystem::copy_file(shipped / quarvelin::AppIconFileName, directory / quarvelin::AppIconFileName,
                             std::filesystem::copy_options::overwrite_existing);
  WriteFile(directory / quarvelin::LogoFileName, RandomBytes(logoBytes, static_cast<unsigned>(logoBytes)));
  return directory;
}

double TimeLoaderPage(const std::filesystem::path& directory, int runs, size_t& pageUnits) {
  const std::wstring native = directory.wstring();
  return MedianMilliseconds(runs, [&] { pageUnits = quarvelin::BuildLoaderPage(native).Html.size(); });
}

int RunPages(const std::filesystem::path& shipped, const std::filesystem::path& work) {
  size_t units = 0;
  const double shippedMs = TimeLoaderPage(shipped, 200, units);
  std::printf("BuildLoaderPage, shipped images (%ju + %ju bytes): %.3f ms (median of 200), page %zu UTF-16 units\n",
              static_cast<uintmax_t>(std::filesystem::file_size(shipped / quarvelin::LogoFileName)),
              static_cast<uintmax_t>(std::filesystem::file_size(shipped / quarvelin::AppIconFileName)), shippedMs, units);

  constexpr size_t MiB = 1024 * 1024;
  // Both logos fit into the page (the larger one nearly fills the web view's
  // 2 MiB), so the growth is that of embedding alone.
  const size_t sizes[] = {MiB * 7 / 100, MiB * 7 / 10};
  double times[2] = {};
  for (int i = 0; i < 2; ++i) {
    times[i] = TimeLoaderPage(LogoDirectory(work, shipped, sizes[i]), 15, units);
    std::printf("BuildLoaderPage, %.2f MiB logo: %.2f ms (median of 15), page %zu UTF-16 units\n",
                static_cast<double>(sizes[i]) / MiB, times[i], units);
  }
  const double ratio = times[1] / times[0];
  std::printf("growth: 10x the logo took %.1fx the time (%s)\n", ratio,
              ratio <= 13.0 ? "linear" : "MORE than linear");
  // A logo past the limit is read only as far as the page has room, then
  // left out: its cost does not grow with its size.
  const double tooLargeMs = TimeLoaderPage(LogoDirectory(work, shipped, MiB * 40), 15, units);
  std::printf("BuildLoaderPage, 40 MiB logo (left out): %.2f ms (median of 15), page %zu UTF-16 units, limit %zu\n",
              tooLargeMs, units, quarvelin::NavigateToStringMaxUnits);
  std::filesystem::remove_all(work);
  return 0;
}

int RunBase64(const std::filesystem::path& input, const std::filesystem::path& output) {
  const std::string bytes = ReadFile(input);
  std::string encoded;
  const double ms = MedianMilliseconds(3, [&] { encoded = quarvelin::Base64Encode(bytes); });
  const double mib = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
  std::printf("Base64Encode: %.0f MiB in %.1f ms = %.0f MiB/s (median of 3)\n", mib, ms, mib / (ms / 1000.0));
  WriteFile(output, encoded);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"pages") return RunPages(argv[2], argv[3]);
  if (argc == 4 && std::wstring(argv[1]) == L"base64") return RunBase64(argv[2], argv[3]);
  std::fputs("usage: bench_pages pages <image directory> <work directory>\n"
             "       bench_pages base64 <input file> <output file>\n", stderr);
  return 2;
}
