// A fresh directory under the temporary folder, removed with its contents
// when the owner goes.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace quarvelin::testing_support {

// Not copyable, because the destructor deletes the directory and a copy would remove it from under
// its other owner.
class TempDirectory {
 public:
  explicit TempDirectory(std::wstring_view nameHint = L"pages") {
    // The counter is shared by all instances in the process, so two directories with the same hint
    // get different names. The process id keeps separate test processes apart.
    static unsigned counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            (L"quarvelin-" + std::wstring(nameHint) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(++counter));
    // Removes anything already at that path, so each test starts from an empty directory.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDirectory() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails; the failure
    // is ignored.
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::wstring Native() const { return path_.wstring(); }

  // Writes bytes to a file inside the directory (sub-directories included).
  std::filesystem::path Write(const std::filesystem::path& relative, std::string_view bytes) const {
    const std::filesystem::path file = path_ / relative;
    // Creates any subdirectories named in relative first, so a test can place a file under a new
    // folder, including a non-ASCII one.
    std::filesystem::create_directories(file.parent_path());
    // Binary mode, so bytes such as CR LF and 0x1a reach the file unchanged.
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace quarvelin::testing_support
