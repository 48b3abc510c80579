/*
 * Tests three update-URL functions through parameterised tables. The first table covers how the
 * update URL is chosen from a machine policy, a user policy and the build's URL. The second covers
 * resolving a reference against a base URL, including malformed input. The third covers resolving
 * an installer name against the manifest URL, where anything that is not https is refused. Each
 * case table is fed to a single test body that calls the function and checks its result.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "update/update_url.h"

namespace quarvelin {
namespace {

// The build's URL in most choice cases, and the same text as the default manifest base in
// InstallerCase.
constexpr const wchar_t* BuiltIn = L"https://play.quarvelin.example/desktop/update.json";

struct ChoiceCase {
  const char* Name;
  // nullopt means no machine policy value; an empty string is a value that is present, and it
  // turns updates off.
  std::optional<std::wstring> Machine;
  std::optional<std::wstring> User;
  std::wstring BuiltInUrl;
  std::wstring Url;            // empty: off
  // Only a fragment that must occur somewhere in choice.Source, such as "HKCU", not the whole
  // text.
  const wchar_t* SourcePart;
  // True when choice.Problem must be non-empty, that is, when the policy was refused.
  bool Problem;
};
// gtest prints the case by its name in failure output instead of dumping the struct's bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.Name; }

class UpdateUrlChoosing : public testing::TestWithParam<ChoiceCase> {};
TEST_P(UpdateUrlChoosing, PolicyOverridesTheBuildAndNeverFallsBackToPlainHttp) {
  const ChoiceCase& c = GetParam();
  // Precedence shown by the cases: a present machine value wins, even an empty one, then a present
  // user value, then the build's URL.
  const UpdateUrlChoice choice = ChooseUpdateUrl(c.Machine, c.User, c.BuiltInUrl);
  EXPECT_EQ(choice.Url, c.Url);
  EXPECT_NE(choice.Source.find(c.SourcePart), std::wstring::npos) << choice.Source;
  // A refused policy leaves Url empty rather than falling back to the build's URL, so a problem
  // always pairs with updates off.
  EXPECT_EQ(!choice.Problem.empty(), c.Problem) << choice.Problem;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateUrlChoosing,
    testing::Values(
        ChoiceCase{"the build's URL", std::nullopt, std::nullopt, BuiltIn, BuiltIn, L"QUARVELIN_UPDATE_URL", false},
        ChoiceCase{"a build without updates", std::nullopt, std::nullopt, L"", L"", L"QUARVELIN_UPDATE_URL is empty",
                   false},
        ChoiceCase{"the machine's policy first", L"https://lab.quarvelin.example/u.json",
                   L"https://user.quarvelin.example/u.json", BuiltIn, L"https://lab.quarvelin.example/u.json",
                   L"HKLM\\Software\\Policies\\Tavrilo\\Quarvelin\\UpdateUrl", false},
        ChoiceCase{"the user's policy", std::nullopt, L"https://user.quarvelin.example/u.json", BuiltIn,
                   L"https://user.quarvelin.example/u.json", L"HKCU\\Software\\Policies", false},
        ChoiceCase{"the user's policy over a build without updates", std::nullopt,
                   L"https://user.quarvelin.example/u.json", L"", L"https://user.quarvelin.example/u.json", L"HKCU",
                   false},
        ChoiceCase{"the machine's empty policy turns updates off", L"", L"https://user.quarvelin.example/u.json",
                   BuiltIn, L"", L"HKLM", false},
        ChoiceCase{"the user's empty policy turns updates off", std::nullopt, L"", BuiltIn, L"", L"HKCU", false},
        ChoiceCase{"an http policy is refused, not the build's URL", L"http://lab.quarvelin.example/u.json",
                   std::nullopt, BuiltIn, L"", L"HKLM", true},
        ChoiceCase{"an http user policy is refused", std::nullopt, L"http://user.quarvelin.example/u.json", BuiltIn,
                   L"", L"HKCU", true},
        ChoiceCase{"another scheme is refused", std::nullopt, L"ftp://user.quarvelin.example/u.json", BuiltIn, L"",
                   L"HKCU", true},
        ChoiceCase{"a policy with a space is refused", L"https://lab.quarvelin.example/u u.json", std::nullopt,
                   BuiltIn, L"", L"HKLM", true},
        ChoiceCase{"a policy that is not a URL is refused", L"lab.quarvelin.example", std::nullopt, BuiltIn, L"",
                   L"HKLM", true}),
    [](const auto& info) {
      // gtest test names may hold only letters, digits and underscores, so "the build's URL"
      // becomes "the_build_s_URL".
      std::string name = info.param.Name;
      for (char& c : name) {
        // The unsigned char cast keeps std::isalnum defined for bytes above 127.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

struct ResolveCase {
  const wchar_t* Base;
  const wchar_t* Reference;
  // A nullptr here means ResolveUrlReference must return nullopt.
  const wchar_t* Expected;  // nullptr: malformed
};
class UrlReferenceResolution : public testing::TestWithParam<ResolveCase> {};
TEST_P(UrlReferenceResolution, FollowsTheStandardAlgorithm) {
  const ResolveCase& c = GetParam();
  const std::optional<std::wstring> resolved = ResolveUrlReference(c.Base, c.Reference);
  if (c.Expected == nullptr) {
    // gtest streams the message only when the expectation fails, and resolved holds a value in
    // that case, so the dereference is reached only then.
    EXPECT_FALSE(resolved) << *resolved;
  } else {
    ASSERT_TRUE(resolved) << c.Reference;
    EXPECT_EQ(*resolved, c.Expected) << c.Reference;
  }
}
// The standard's own normal and abnormal examples, then the cases a manifest meets.
constexpr const wchar_t* Rfc = L"http://a/b/c/d;p?q";
INSTANTIATE_TEST_SUITE_P(
    Examples, UrlReferenceResolution,
    testing::Values(
        ResolveCase{Rfc, L"g:h", L"g:h"}, ResolveCase{Rfc, L"g", L"http://a/b/c/g"},
        ResolveCase{Rfc, L"./g", L"http://a/b/c/g"}, ResolveCase{Rfc, L"g/", L"http://a/b/c/g/"},
        ResolveCase{Rfc, L"/g", L"http://a/g"}, ResolveCase{Rfc, L"//g", L"http://g"},
        ResolveCase{Rfc, L"?y", L"http://a/b/c/d;p?y"}, ResolveCase{Rfc, L"g?y", L"http://a/b/c/g?y"},
        ResolveCase{Rfc, L"#s", L"http://a/b/c/d;p?q"}, ResolveCase{Rfc, L"g#s", L"http://a/b/c/g"},
        ResolveCase{Rfc, L";x", L"http://a/b/c/;x"}, ResolveCase{Rfc, L"", L"http://a/b/c/d;p?q"},
        ResolveCase{Rfc, L".", L"http://a/b/c/"}, ResolveCase{Rfc, L"./", L"http://a/b/c/"},
        ResolveCase{Rfc, L"..", L"http://a/b/"}, ResolveCase{Rfc, L"../", L"http://a/b/"},
        ResolveCase{Rfc, L"../g", L"http://a/b/g"}, ResolveCase{Rfc, L"../..", L"http://a/"},
        ResolveCase{Rfc, L"../../", L"http://a/"}, ResolveCase{Rfc, L"../../g", L"http://a/g"},
        ResolveCase{Rfc, L"../../../g", L"http://a/g"}, ResolveCase{Rfc, L"../../../../g", L"http://a/g"},
        ResolveCase{Rfc, L"/./g", L"http://a/g"}, ResolveCase{Rfc, L"/../g", L"http://a/g"},
        ResolveCase{Rfc, L"g.", L"http://a/b/c/g."}, ResolveCase{Rfc, L".g", L"http://a/b/c/.g"},
        ResolveCase{Rfc, L"g..", L"http://a/b/c/g.."}, ResolveCase{Rfc, L"..g", L"http://a/b/c/..g"},
        ResolveCase{Rfc, L"./../g", L"http://a/b/g"}, ResolveCase{Rfc, L"./g/.", L"http://a/b/c/g/"},
        ResolveCase{Rfc, L"g/./h", L"http://a/b/c/g/h"}, ResolveCase{Rfc, L"g/../h", L"http://a/b/c/h"},
        ResolveCase{Rfc, L"g;x=1/./y", L"http://a/b/c/g;x=1/y"}, ResolveCase{Rfc, L"g;x=1/../y", L"http://a/b/c/y"},
        ResolveCase{L"https://host", L"x.exe", L"https://host/x.exe"},
        ResolveCase{Rfc, L"g h", nullptr}, ResolveCase{Rfc, L"..\\g", nullptr}, ResolveCase{Rfc, L"g\x01", nullptr},
        ResolveCase{Rfc, L"g\x00e9", nullptr}, ResolveCase{L"relative/base", L"g", nullptr}));

struct InstallerCase {
  const wchar_t* Installer;
  const wchar_t* Expected;  // nullptr: refused
  // The default base is the manifest URL, so most cases list only the installer and its expected
  // result.
  const wchar_t* Base = L"https://play.quarvelin.example/desktop/update.json";
};
class InstallerUrl : public testing::TestWithParam<InstallerCase> {};
TEST_P(InstallerUrl, ResolvesAgainstTheManifestAndMustBeHttps) {
  const InstallerCase& c = GetParam();
  std::wstring problem;
  // problem is an out-parameter that receives the reason for a refusal.
  const std::optional<std::wstring> resolved = ResolveInstallerUrl(c.Base, c.Installer, &problem);
  if (c.Expected == nullptr) {
    EXPECT_FALSE(resolved) << *resolved;
    // Every refusal must explain itself, not just return nullopt.
    EXPECT_FALSE(problem.empty());
  } else {
    ASSERT_TRUE(resolved) << problem;
    EXPECT_EQ(*resolved, c.Expected);
  }
}
// Relative, absolute-path and network-path references inherit https from the base, and ".." stops
// at the host. The refusals show that the scheme check ignores case (HTTP) and that "https:"
// without an authority is refused. User info in the authority is refused, and an http manifest
// base is refused even for a plain file name.
INSTANTIATE_TEST_SUITE_P(
    Installers, InstallerUrl,
    testing::Values(
        InstallerCase{L"QuarvelinSetup-1.2.3.4.exe", L"https://play.quarvelin.example/desktop/QuarvelinSetup-1.2.3.4.exe"},
        InstallerCase{L"files/Setup.exe", L"https://play.quarvelin.example/desktop/files/Setup.exe"},
        InstallerCase{L"../downloads/Setup.exe", L"https://play.quarvelin.example/downloads/Setup.exe"},
        InstallerCase{L"../../../Setup.exe", L"https://play.quarvelin.example/Setup.exe"},
        InstallerCase{L"./a/./b/../Setup.exe", L"https://play.quarvelin.example/desktop/a/Setup.exe"},
        InstallerCase{L"/dl/Setup.exe", L"https://play.quarvelin.example/dl/Setup.exe"},
        InstallerCase{L"//cdn.quarvelin.example/Setup.exe", L"https://cdn.quarvelin.example/Setup.exe"},
        InstallerCase{L"https://cdn.quarvelin.example/a/../Setup.exe", L"https://cdn.quarvelin.example/Setup.exe"},
        InstallerCase{L"Setup.exe?v=2", L"https://play.quarvelin.example/desktop/Setup.exe?v=2"},
        InstallerCase{L"Setup.exe#part", L"https://play.quarvelin.example/desktop/Setup.exe"},
        InstallerCase{L"http://cdn.quarvelin.example/Setup.exe", nullptr},
        InstallerCase{L"HTTP://cdn.quarvelin.example/Setup.exe", nullptr},
        InstallerCase{L"ftp://cdn.quarvelin.example/Setup.exe", nullptr},
        InstallerCase{L"file:///C:/Setup.exe", nullptr}, InstallerCase{L"javascript:alert(1)", nullptr},
        InstallerCase{L"https:Setup.exe", nullptr}, InstallerCase{L"https://user@cdn.quarvelin.example/x.exe", nullptr},
        InstallerCase{L"Setup .exe", nullptr}, InstallerCase{L"..\\Setup.exe", nullptr},
        InstallerCase{L"Setup.exe", nullptr, L"http://play.quarvelin.example/desktop/update.json"}));

}  // namespace
}  // namespace quarvelin
