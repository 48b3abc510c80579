// A page whose images cannot be embedded for want of memory is still built,
// without them; only a template that cannot even be copied reaches the
// caller, as std::bad_alloc. Memory runs out here by an allocation cap.
#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>

#include "allocation_cap.h"
#include "pages/page_builders.h"
#include "temp_directory.h"

namespace quarvelin {
namespace {

using testing_support::AllocationCap;
using testing_support::TempDirectory;

// Images far smaller than the page limit, yet too large for the memory left.
void WriteImages(const TempDirectory& directory) {
  directory.Write(L"app_icon.png", std::string(300'000, 'I'));
  directory.Write(L"tavrilo_logo.png", std::string(300'000, 'L'));
}

TEST(PageMemory, ImagesThatCannotBeEmbeddedAreLeftOutAndSaidSo) {
  TempDirectory directory;
  WriteImages(directory);
  const BuiltPage bare = BuildLoaderPage(std::wstring_view());
  std::optional<BuiltPage> page;
  {
    AllocationCap cap(64 * 1024);
    page = BuildLoaderPage(directory.Native());
  }
  EXPECT_EQ(page->Html, bare.Html);
  EXPECT_EQ(page->LeftOut,
            (std::vector<std::wstring>{
                L"Quarvelin: tavrilo_logo.png left out of the start-up page: out of memory while embedding it",
                L"Quarvelin: app_icon.png left out of the start-up page: out of memory while embedding it"}));
}

TEST(PageMemory, TheErrorPageFallsBackTheSameWay) {
  TempDirectory directory;
  WriteImages(directory);
  const BuiltPage bare = BuildErrorPage(std::wstring_view());
  std::optional<BuiltPage> page;
  {
    AllocationCap cap(64 * 1024);
    page = BuildErrorPage(directory.Native());
  }
  EXPECT_EQ(page->Html, bare.Html);
  EXPECT_EQ(page->LeftOut.size(), 1u);
}

TEST(PageMemory, WithoutRoomForTheTemplateTheFailureReachesTheCaller) {
  TempDirectory directory;
  WriteImages(directory);
  bool threw = false;
  {
    AllocationCap cap(1024);
    try {
      BuildLoaderPage(directory.Native());
    } catch (const std::bad_alloc&) {
      threw = true;
    }
  }
  EXPECT_TRUE(threw);
}

}  // namespace
}  // namespace quarvelin
