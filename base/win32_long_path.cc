/*
 * Makes a name a full path first, then picks the prefix from the result, since Windows takes a
 * prefixed name literally.
 */
#include "base/win32_long_path.h"

#include <windows.h>

#include <string_view>

namespace quib {
namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";

bool IsPrefixed(std::wstring_view name) {
  return name.starts_with(kLongPrefix) || name.starts_with(kDevicePrefix) ||
         name.starts_with(L"\\??\\");
}

}  // namespace

std::wstring LongPathForm(const std::wstring& name) {
  if (name.empty() || IsPrefixed(name)) return name;
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD need = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()),
                                        full.data(), nullptr);
    if (need == 0) return name;
    // Success counts no NUL: a 259-unit path fits the first buffer, a 260-unit one returns 261 and
    // goes round again.
    if (need < full.size()) {
      full.resize(need);
      break;
    }
    full.resize(need);  // the room it asks for, its NUL counted
  }
  if (IsPrefixed(full)) return full;
  // Drops the share's two leading backslashes, as the prefix ends in its own.
  if (full.starts_with(L"\\\\")) return std::wstring(kUncPrefix) + full.substr(2);
  return std::wstring(kLongPrefix) + full;
}

}  // namespace quib
