/*
 * Locates the runtime's client library. ResolveFixedRuntime places a relative folder beside the
 * executable and checks the library there. FindInstalledRuntime walks the channels in the order
 * ChannelSearchKind picks and skips those the channel mask excludes. For each remaining channel it
 * tries the update-service registration under HKLM, then under HKCU, then the channel's framework
 * package. Every candidate must pass AcceptInstallation, which checks the version floor and then
 * CheckClientDll. The first accepted path is returned; skipped candidates and the final failure
 * are written to debug output.
 */
#include "loader/runtime_discovery.h"

#include <array>

#include "base/unique_any.h"
#include "loader/debug_output.h"
#include "loader/packaged_runtime.h"
#include "loader/registry_key.h"
#include "loader/runtime_channels.h"
#include "loader/runtime_version.h"

namespace quarvelin {

namespace {

constexpr HRESULT FileNotFound = static_cast<HRESULT>(0x80070002);
// FILE_READ_DATA | FILE_EXECUTE | SYNCHRONIZE: what loading the library needs.
constexpr DWORD ClientDllAccess = 0x00100021;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Reads one folder-like value; it must hold more than an empty text.
bool ReadRegisteredText(const RegistryKey& key, const wchar_t* name, std::wstring& text) {
  DWORD byteCount = 0;
  std::wstring read;
  // A stored empty text is 2 bytes and fails; only the byte count is checked, not what the bytes
  // hold.
  if (key.QueryRawText(name, read, byteCount) != ERROR_SUCCESS || byteCount < 3) return false;
  text = std::move(read);
  return true;
}

}  // namespace

bool IsAbsoluteRuntimeFolder(const std::wstring& folder) {
  if (folder.size() < 3) return false;
  // "C:\rt" and "\\server\share" pass; "C:rt" and "rt\x" do not.
  if (IsAsciiLetter(folder[0]) && folder[1] == L':' && folder[2] == L'\\') return true;
  return folder[0] == L'\\' && folder[1] == L'\\';
}

bool CheckClientDll(const std::wstring& folder, std::wstring& clientPath) {
  std::wstring path = folder + L"\\" + ClientDllRelativePath;
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  const UniqueFile file(
      CreateFileW(path.c_str(), ClientDllAccess, ShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    DebugOutputA("WebView2: skipped inaccessible ");
    DebugOutputW(path.c_str());
    DebugOutputA("\n");
    return false;
  }
  clientPath = std::move(path);
  return true;
}

bool AcceptInstallation(const RuntimeVersion& version, const std::wstring& folder, std::wstring& clientPath) {
  if (CompareVersions(version, MinimumRuntimeVersion) < 0) {
    DebugOutputA("WebView2: skipped an incompatible version ");
    DebugOutputW(folder.c_str());
    DebugOutputA("\n");
    return false;
  }
  return CheckClientDll(folder, clientPath);
}

bool ReadChannelRegistration(const wchar_t* keyPath, bool edgeView, HKEY root, std::wstring& clientPath) {
  std::wstring folder;
  {
    RegistryKey key;
    if (key.Open(root, keyPath, KEY_READ | KEY_WOW64_32KEY) != ERROR_SUCCESS) return false;
    if (!ReadRegisteredText(key, edgeView ? L"location" : L"EBWebView", folder)) return false;
    if (edgeView) {
      std::wstring version;
      if (!ReadRegisteredText(key, L"pv", version)) return false;
      folder += L"\\" + version;
    }
  }
  const std::size_t slash = folder.rfind(L'\\');
  if (slash == std::wstring::npos) return false;
  const std::optional<RuntimeVersion> version = ParseVersion(std::wstring_view(folder).substr(slash + 1));
  if (!version) return false;
  return AcceptInstallation(*version, folder, clientPath);
}

HRESULT ResolveFixedRuntime(const std::wstring& folder, std::wstring& clientPath) {
  std::wstring placed = folder;
  if (!IsAbsoluteRuntimeFolder(folder)) {
    std::wstring exePath;
    const HRESULT hr = GetExecutablePath(exePath);
    if (FAILED(hr)) {
      DebugOutputA("WebView2: Failed to find the app exe path.\n");
      return hr;
    }
    const std::size_t slash = exePath.rfind(L'\\');
    if (slash == std::wstring::npos) return E_FAIL;
    // The executable's directory keeps its backslash: "C:\app\a.exe" and "rt" give "C:\app\rt".
    placed = exePath.substr(0, slash + 1) + folder;
  }
  std::wstring found;
  if (CheckClientDll(placed, found)) {
    clientPath = std::move(found);
    return S_OK;
  }
  const std::wstring tried = placed + L"\\" + ClientDllRelativePath;
  DebugOutputA("WebView2: Failed to find the WebView2 client dll at: ");
  DebugOutputW(tried.c_str());
  DebugOutputA("\n");
  return FileNotFound;
}

HRESULT FindInstalledRuntime(const LoaderSettings& settings, std::wstring& clientPath) {
  for (int i = 0; i < RuntimeChannelCount; ++i) {
    // With kind 1 the walk runs backwards: i = 0 gives channel 4, and i = 4 gives stable.
    const int channel = settings.ChannelSearchKind == 1 ? RuntimeChannelCount - 1 - i : i;
    // With the mask set to 5 (bits 0 and 2), only stable and dev are tried; an unset mask allows
    // every channel.
    if (settings.ReleaseChannelsSet && (settings.ReleaseChannels & (1u << channel)) == 0) continue;
    // The Edge view affects only stable, whose registration then becomes the browser's own Clients
    // key.
    const bool edgeView = channel == 0 && settings.UseEdgeView;
    const RuntimeChannel& entry = RuntimeChannels[static_cast<std::size_t>(channel)];
    const wchar_t* keyPath = edgeView ? EdgeBrowserClientKey : entry.ClientStateKey;
    std::wstring found;
    if (ReadChannelRegistration(keyPath, edgeView, HKEY_LOCAL_MACHINE, found) ||
        ReadChannelRegistration(keyPath, edgeView, HKEY_CURRENT_USER, found)) {
      clientPath = std::move(found);
      return S_OK;
    }
    // The package lookup uses the channel's family name even when the Edge view replaced the
    // registry key.
    if (const std::optional<PackagedInstallation> package = FindPackagedInstallation(entry.PackageFamilyName)) {
      if (AcceptInstallation(package->Version, package->Folder, found)) {
        clientPath = std::move(found);
        return S_OK;
      }
    }
  }
  DebugOutputA("WebView2: Failed to find an installed WebView2 runtime or non-stable Microsoft Edge installation.\n");
  return FileNotFound;
}

}  // namespace quarvelin
