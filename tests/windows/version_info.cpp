// Reads a DLL's version resource the way the file's properties in Explorer
// do, through GetFileVersionInfoW and VerQueryValueW, and checks the product
// name and version.
//   version_info.exe DLL PRODUCT VERSION     (VERSION as x.y.z; exit 0 when all match)
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const char* text) {
  int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

int failures = 0;

void Check(bool passed, const std::string& what) {
  std::printf("%s: %s\n", passed ? "PASS" : "FAIL", what.c_str());
  failures += passed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: version_info.exe DLL PRODUCT VERSION\n");
    return 2;
  }
  std::wstring path = Wide(argv[1]);
  std::wstring product = Wide(argv[2]);
  std::wstring version = Wide(argv[3]);

  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  std::vector<unsigned char> info(size);
  bool read = size != 0 && GetFileVersionInfoW(path.c_str(), 0, size, info.data());
  Check(read, "GetFileVersionInfoW reads " + std::to_string(size) + " bytes");
  if (!read) return 1;

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  bool hasFixed = VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr;
  Check(hasFixed && fixed->dwSignature == 0xFEEF04BD, "VS_FIXEDFILEINFO present");
  if (hasFixed) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%u.%u.%u", HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                  HIWORD(fixed->dwProductVersionLS));
    Check(text == version && LOWORD(fixed->dwProductVersionLS) == 0, "fixed product version " + Narrow(text));
    Check(fixed->dwFileVersionMS == fixed->dwProductVersionMS && fixed->dwFileVersionLS == fixed->dwProductVersionLS,
          "fixed file version equals the product version");
    Check(fixed->dwFileType == VFT_DLL, "file type VFT_DLL");
  }

  struct Translation {
    WORD language;
    WORD codePage;
  }* translations = nullptr;
  bool hasTranslation =
      VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length) &&
      length >= sizeof(Translation);
  Check(hasTranslation, "a translation is listed");
  if (!hasTranslation) return 1;
  wchar_t block[64];
  std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations->language, translations->codePage);
  for (auto [name, expected] : {std::pair{L"ProductName", product}, std::pair{L"ProductVersion", version},
                                std::pair{L"FileVersion", version}}) {
    wchar_t* value = nullptr;
    bool found = VerQueryValueW(info.data(), (std::wstring(block) + name).c_str(), reinterpret_cast<void**>(&value),
                                &length) && value != nullptr;
    std::wstring got = found ? std::wstring(value) : L"(none)";
    Check(got == expected, Narrow(name) + " \"" + Narrow(got) + "\"");
  }
  return failures == 0 ? 0 : 1;
}
