#include "http/CharsetConverter.h"

// First: the Windows headers below need its settings.
#include "text/win32/Win32Headers.h"

#include <limits>

namespace kelvaro {
namespace {

constexpr UINT kUtf16LittleEndian = 1200;
constexpr UINT kUtf16BigEndian = 1201;

// An open registry key, closed on destruction.
class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  HKEY get() const { return key_; }
  HKEY* Receive() { return &key_; }

 private:
  HKEY key_ = nullptr;
};

// The code page of an Internet character set name, as the system registers them; a few alias
// hops are followed.
std::optional<UINT> CodePageOfCharset(std::wstring name) {
  for (int hop = 0; hop < 4 && !name.empty(); ++hop) {
    RegistryKey key;
    const std::wstring path = L"MIME\\Database\\Charset\\" + name;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Receive()) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the registry fills bytes.
    DWORD codePage = 0;
    DWORD size = sizeof(codePage);
    DWORD type = 0;
    if (RegQueryValueExW(key.get(), L"InternetEncoding", nullptr, &type,
                         reinterpret_cast<BYTE*>(&codePage), &size) == ERROR_SUCCESS &&
        type == REG_DWORD) {
      return codePage;
    }
    wchar_t alias[128] = {};
    size = sizeof(alias) - sizeof(wchar_t);
    if (RegQueryValueExW(key.get(), L"AliasForCharset", nullptr, &type,
                         reinterpret_cast<BYTE*>(alias), &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
      return std::nullopt;
    }
    // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
    name = alias;
  }
  return std::nullopt;
}

std::u16string Utf16FromBytes(const platform::Bytes& bytes, bool bigEndian) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned first = bytes[i];
    const unsigned second = bytes[i + 1];
    out.push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
  }
  return out;
}

std::optional<std::u16string> Decode(const platform::Bytes& bytes, UINT codePage) {
  if (bytes.empty()) return std::u16string();
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the bytes as char.
  const char* data = reinterpret_cast<const char*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(codePage, 0, data, size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring units(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, data, size, units.data(), length);
  return std::u16string(units.begin(), units.end());
}

}  // namespace

std::optional<std::u16string> DecodeWithPlatformConverter(const platform::Bytes& bytes,
                                                          const Text& charset) {
  const std::string_view name = charset.bytes();
  if (name.empty()) return std::nullopt;
  // Charset names are ASCII; anything else names no charset.
  std::wstring wide;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    wide.push_back(static_cast<wchar_t>(c));
  }
  const std::optional<UINT> codePage = CodePageOfCharset(wide);
  if (!codePage) return std::nullopt;
  std::optional<std::u16string> decoded;
  if (*codePage == kUtf16LittleEndian || *codePage == kUtf16BigEndian) {
    decoded = Utf16FromBytes(bytes, *codePage == kUtf16BigEndian);
  } else {
    decoded = Decode(bytes, *codePage);
  }
  // A byte-order mark at the start marks the encoding and is not part of the text, as the stream
  // object reads it.
  if (decoded && !decoded->empty() && decoded->front() == u'\uFEFF') decoded->erase(0, 1);
  return decoded;
}

}  // namespace kelvaro
