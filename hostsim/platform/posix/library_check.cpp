// ELF header and program-header checks of a library file.
#include "hostsim/library_check.h"

#include <elf.h>
#include <unistd.h>

#include <string_view>
#include <vector>

namespace hostsim {
namespace {

#if defined(__x86_64__)
constexpr std::uint16_t kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kThisMachine = EM_AARCH64;
#else
#error "name this machine's ELF code"
#endif

struct MachineName {
  std::uint16_t code;
  std::string_view name;
};
constexpr MachineName kMachines[] = {
    {EM_X86_64, "x86-64"},       {EM_AARCH64, "AArch64 (64-bit Arm)"}, {EM_386, "x86 (32-bit)"},
    {EM_ARM, "32-bit Arm"},      {EM_RISCV, "RISC-V"},                 {EM_PPC64, "64-bit PowerPC"},
    {EM_PPC, "32-bit PowerPC"},  {EM_S390, "IBM S/390"},               {EM_MIPS, "MIPS"},
    {EM_LOONGARCH, "LoongArch"}, {EM_SPARCV9, "64-bit SPARC"},
};

std::string Machine(std::uint16_t code) {
  for (const MachineName& machine : kMachines) {
    if (machine.code == code) return std::string(machine.name);
  }
  return "ELF machine " + std::to_string(code);
}

bool ReadAt(int fd, void* into, std::size_t size, std::uint64_t offset) {
  auto* bytes = static_cast<char*>(into);
  for (std::size_t done = 0; done < size;) {
    ssize_t got = pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// `offset` + `length` within `size`, without overflow.
bool Within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace

std::optional<std::string> LibraryFileProblem(int fd, std::uint64_t size) {
  unsigned char ident[EI_NIDENT] = {};
  if (size < 2 || !ReadAt(fd, ident, size < EI_NIDENT ? size : EI_NIDENT, 0)) {
    return "the file is empty or too short to be a library";
  }
  if (ident[0] == 'M' && ident[1] == 'Z') return "a Windows library (PE), not an ELF shared object";
  if (size < EI_NIDENT || ident[EI_MAG0] != ELFMAG0 || ident[EI_MAG1] != ELFMAG1 || ident[EI_MAG2] != ELFMAG2 ||
      ident[EI_MAG3] != ELFMAG3) {
    return "invalid ELF header";
  }
  if (ident[EI_CLASS] != ELFCLASS64) {
    return ident[EI_CLASS] == ELFCLASS32 ? "wrong ELF class: ELFCLASS32 (a 32-bit library; this host loads 64-bit ones)"
                                         : "wrong ELF class " + std::to_string(ident[EI_CLASS]);
  }
  if (ident[EI_DATA] != ELFDATA2LSB) return "big-endian ELF file; this host is little-endian";

  Elf64_Ehdr header;
  if (size < sizeof header || !ReadAt(fd, &header, sizeof header, 0)) return "truncated inside its ELF header";
  if (header.e_machine != kThisMachine) {
    return "built for " + Machine(header.e_machine) + "; this host runs " + Machine(kThisMachine);
  }
  if (header.e_type != ET_DYN) return "an ELF file but not a shared library";
  if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum == PN_XNUM) {
    return "its ELF program headers are malformed";
  }
  std::uint64_t tableSize = std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
  if (!Within(header.e_phoff, tableSize, size)) {
    return "truncated: its program headers end past its " + std::to_string(size) + " bytes";
  }
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!ReadAt(fd, segments.data(), tableSize, header.e_phoff)) return "its program headers cannot be read";
  for (const Elf64_Phdr& segment : segments) {
    bool mapped = segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC;
    if (mapped && !Within(segment.p_offset, segment.p_filesz, size)) {
      return "truncated: a segment needs bytes up to " + std::to_string(segment.p_offset + segment.p_filesz) +
             " but the file has " + std::to_string(size);
    }
  }
  return std::nullopt;
}

}  // namespace hostsim
