// The release channels of the runtime, from the most stable to the least, and
// where the update service and the package manager record each of them.
#pragma once

#include <array>

namespace quarvelin {

struct RuntimeChannel {
  const wchar_t* Name;
  const wchar_t* ClientStateKey;  // below HKLM or HKCU, 32-bit view
  const wchar_t* PackageFamilyName;
};

inline constexpr int RuntimeChannelCount = 5;

inline constexpr std::array<RuntimeChannel, RuntimeChannelCount> RuntimeChannels{{
    {L"stable", L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
     L"Microsoft.WebView2Runtime.Stable_8wekyb3d8bbwe"},
    {L"beta", L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
     L"Microsoft.WebView2Runtime.Beta_8wekyb3d8bbwe"},
    {L"dev", L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
     L"Microsoft.WebView2Runtime.Dev_8wekyb3d8bbwe"},
    {L"canary", L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
     L"Microsoft.WebView2Runtime.Canary_8wekyb3d8bbwe"},
    {L"internal", L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{BE59E8FD-089A-411B-A3B0-051D9E417818}",
     L"Microsoft.WebView2Runtime.Internal_8wekyb3d8bbwe"},
}};

// The Edge browser's own registration, used for the stable channel while the
// Edge view is on: "location" holds its folder and "pv" its version.
inline constexpr wchar_t EdgeBrowserClientKey[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{56EB18F8-B008-4CBD-B6D2-8C97FE7E9062}";

}  // namespace quarvelin
