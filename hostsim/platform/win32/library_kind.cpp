// The DOS and PE headers of a library file: its kind and its machine.
#include "hostsim/platform/win32/library_kind.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>

namespace hostsim::platform {
namespace {

#if defined(__x86_64__) || defined(_M_X64)
constexpr std::uint16_t kThisMachine = IMAGE_FILE_MACHINE_AMD64;
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr std::uint16_t kThisMachine = IMAGE_FILE_MACHINE_ARM64;
#else
#error "name this machine's PE code"
#endif

struct MachineName {
  std::uint16_t code;
  std::string_view name;
};
constexpr MachineName kMachines[] = {
    {IMAGE_FILE_MACHINE_AMD64, "x86-64"}, {IMAGE_FILE_MACHINE_ARM64, "AArch64 (64-bit Arm)"},
    {IMAGE_FILE_MACHINE_I386, "x86 (32-bit)"}, {IMAGE_FILE_MACHINE_ARMNT, "32-bit Arm"},
    {IMAGE_FILE_MACHINE_IA64, "Itanium"},
};

std::string Machine(std::uint16_t code) {
  for (const MachineName& machine : kMachines) {
    if (machine.code == code) return std::string(machine.name);
  }
  return "PE machine " + std::to_string(code);
}

std::uint32_t Little(const unsigned char* bytes, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= std::uint32_t{bytes[i]} << (8 * i);
  return value;
}

}  // namespace

std::optional<std::string> LibraryKindProblem(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[64] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  std::streamsize got = in.gcount();
  if (got < 2) return "the file is empty or too short to be a library";
  if (got >= 4 && std::memcmp(head, "\x7F" "ELF", 4) == 0) return "a Linux library (ELF), not a Windows DLL";
  if (head[0] != 'M' || head[1] != 'Z') return "not a Windows library (no MZ header)";
  if (got < static_cast<std::streamsize>(sizeof head)) return "truncated inside its DOS header";
  std::uint32_t peOffset = Little(head + 0x3C, 4);
  unsigned char pe[6] = {};
  in.seekg(peOffset);
  in.read(reinterpret_cast<char*>(pe), sizeof pe);
  if (in.gcount() != sizeof pe || std::memcmp(pe, "PE\0\0", 4) != 0) return "an MZ file without a PE header";
  auto machine = static_cast<std::uint16_t>(Little(pe + 4, 2));
  if (machine != kThisMachine) return "built for " + Machine(machine) + "; this host runs " + Machine(kThisMachine);
  return std::nullopt;
}

}  // namespace hostsim::platform
