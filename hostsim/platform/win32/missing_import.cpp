// The import table of a PE file, read from the file: each library it names,
// looked for where the loader looks.
#include "hostsim/platform/win32/missing_import.h"

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace hostsim::platform {
namespace {

struct Image {
  std::vector<unsigned char> bytes;

  std::uint32_t Little(std::size_t at, std::size_t size) const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size && at + i < bytes.size(); ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
    return value;
  }
};

struct Section {
  std::uint32_t address, size, offset;
};

// The file offset of a relative virtual address; nullopt outside every section.
std::optional<std::size_t> OffsetOf(const std::vector<Section>& sections, std::uint32_t rva) {
  for (const Section& section : sections) {
    if (rva >= section.address && rva - section.address < section.size) return rva - section.address + section.offset;
  }
  return std::nullopt;
}

// The libraries the import table names, in its order.
std::vector<std::string> ImportedLibraries(const Image& image) {
  std::vector<std::string> names;
  std::size_t pe = image.Little(0x3C, 4);
  if (pe + 24 > image.bytes.size() || image.Little(pe, 4) != 0x00004550) return names;  // "PE\0\0"
  std::size_t sectionCount = image.Little(pe + 6, 2);
  std::size_t optional = pe + 24;
  std::size_t optionalSize = image.Little(pe + 20, 2);
  std::uint32_t magic = image.Little(optional, 2);
  std::size_t directories = optional + (magic == 0x20B ? 112 : 96);  // PE32+ or PE32
  std::uint32_t importRva = image.Little(directories + 8, 4);     // directory 1: the imports
  std::vector<Section> sections;
  for (std::size_t i = 0, at = optional + optionalSize; i < sectionCount && at + 40 <= image.bytes.size(); ++i, at += 40) {
    std::uint32_t virtualSize = image.Little(at + 8, 4), rawSize = image.Little(at + 16, 4);
    sections.push_back({image.Little(at + 12, 4), virtualSize > rawSize ? virtualSize : rawSize, image.Little(at + 20, 4)});
  }
  std::optional<std::size_t> descriptor = importRva != 0 ? OffsetOf(sections, importRva) : std::nullopt;
  for (int count = 0; descriptor && *descriptor + 20 <= image.bytes.size() && count < 4096; ++count, *descriptor += 20) {
    std::uint32_t nameRva = image.Little(*descriptor + 12, 4);
    if (nameRva == 0) break;
    std::optional<std::size_t> name = OffsetOf(sections, nameRva);
    if (!name) continue;
    std::string text;
    for (std::size_t at = *name; at < image.bytes.size() && image.bytes[at] != 0 && text.size() < 260; ++at) {
      text += static_cast<char>(image.bytes[at]);
    }
    names.push_back(text);
  }
  return names;
}

bool Found(const std::string& library, const std::filesystem::path& folder) {
  std::string_view name = library;
  if (name.starts_with("api-ms-") || name.starts_with("API-MS-") || name.starts_with("ext-ms-")) return true;  // API sets
  std::wstring wide(library.begin(), library.end());  // import names are ASCII
  std::error_code error;
  if (std::filesystem::exists(folder / wide, error)) return true;
  wchar_t found[MAX_PATH];
  return SearchPathW(nullptr, wide.c_str(), nullptr, static_cast<DWORD>(std::size(found)), found, nullptr) != 0;
}

}  // namespace

std::optional<std::string> MissingImport(const std::filesystem::path& file, const std::filesystem::path& folder) {
  std::ifstream in(file, std::ios::binary);
  Image image{std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {})};
  for (const std::string& library : ImportedLibraries(image)) {
    if (!Found(library, folder)) return library;
  }
  return std::nullopt;
}

}  // namespace hostsim::platform
