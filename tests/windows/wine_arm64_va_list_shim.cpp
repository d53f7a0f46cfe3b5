// Test-only shim for Debian 12's arm64 Wine 8.0, linked into each ARM64 test
// executable; the DLL under test stays as users get it. That Wine's ucrtbase
// (an ELF builtin) reads the va_list of its __stdio_common_* functions as a
// Linux AAPCS64 va_list, a 32-byte record passed by reference, while Windows
// ARM64 code passes a plain pointer to its 8-byte argument slots, so every
// printf-family call from ARM64 code (the plug-in's log included) faults.
// Before the test's own globals, each such export's entry is detoured to a
// wrapper that builds an AAPCS64 va_list whose register save areas are empty
// (offsets 0), so every argument is read from the slots the caller points at.
// Limits: %Lf stays wrong (long double is 8 bytes on Windows, 16 on Linux),
// and only ucrtbase is patched. Off Wine it does nothing.
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {

struct SysvVaList {
  void* stack;
  void* grTop;
  void* vrTop;
  int grOffs;
  int vrOffs;
};

using Word = std::uintptr_t;
using Fn7 = Word (*)(Word, Word, Word, Word, Word, Word, Word);  // at most 7 arguments; va_list at slot

bool PcRelative(std::uint32_t insn) {
  return (insn & 0x1f000000u) == 0x10000000u ||  // adr, adrp
         (insn & 0x7c000000u) == 0x14000000u ||  // b, bl
         (insn & 0xff000010u) == 0x54000000u ||  // b.cond
         (insn & 0x7e000000u) == 0x34000000u ||  // cbz, cbnz
         (insn & 0x7e000000u) == 0x36000000u ||  // tbz, tbnz
         (insn & 0x3b000000u) == 0x18000000u;    // ldr (literal)
}

void Die(const char* what, const char* name) {
  // No stdio here: the functions being fixed are the ones that would print.
  DWORD n = 0;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  WriteFile(err, "wine_arm64_va_list_shim: ", 25, &n, nullptr);
  WriteFile(err, what, static_cast<DWORD>(std::strlen(what)), &n, nullptr);
  WriteFile(err, " ", 1, &n, nullptr);
  WriteFile(err, name, static_cast<DWORD>(std::strlen(name)), &n, nullptr);
  WriteFile(err, "\n", 1, &n, nullptr);
  ExitProcess(3);
}

// Detours target to hook; returns a trampoline that runs the original.
void* Detour(void* target, void* hook, const char* name) {
  auto* code = static_cast<std::uint32_t*>(target);
  for (int i = 0; i < 4; ++i)
    if (PcRelative(code[i])) Die("pc-relative prologue in", name);
  auto* tramp = static_cast<std::uint32_t*>(
      VirtualAlloc(nullptr, 64, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  if (!tramp) Die("VirtualAlloc failed for", name);
  std::memcpy(tramp, code, 16);
  tramp[4] = 0x58000050u;  // ldr x16, #8
  tramp[5] = 0xd61f0200u;  // br x16
  Word back = reinterpret_cast<Word>(code + 4);
  std::memcpy(tramp + 6, &back, 8);
  FlushInstructionCache(GetCurrentProcess(), tramp, 64);

  DWORD old = 0;
  if (!VirtualProtect(code, 16, PAGE_EXECUTE_READWRITE, &old)) Die("VirtualProtect failed for", name);
  std::uint32_t patch[4] = {0x58000050u, 0xd61f0200u, 0, 0};
  Word to = reinterpret_cast<Word>(hook);
  std::memcpy(patch + 2, &to, 8);
  std::memcpy(code, patch, 16);
  VirtualProtect(code, 16, old, &old);
  FlushInstructionCache(GetCurrentProcess(), code, 16);
  return tramp;
}

template <int Id>
struct Hook {
  static inline Fn7 original;
  static inline int slot;
  static Word Call(Word a0, Word a1, Word a2, Word a3, Word a4, Word a5, Word a6) {
    Word a[7] = {a0, a1, a2, a3, a4, a5, a6};
    SysvVaList list{reinterpret_cast<void*>(a[slot]), nullptr, nullptr, 0, 0};
    a[slot] = reinterpret_cast<Word>(&list);
    return original(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
  }
};

struct Entry {
  const char* name;
  int slot;
  Fn7* original;
  int* slotField;
  void* hook;
};

template <int Id>
Entry Make(const char* name, int slot) {
  return {name, slot, &Hook<Id>::original, &Hook<Id>::slot, reinterpret_cast<void*>(&Hook<Id>::Call)};
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

struct Installer {
  Installer() {
    HMODULE ucrt = GetModuleHandleW(L"ucrtbase.dll");
    if (!ucrt || !UnderWine()) return;
    Entry entries[] = {
        Make<0>("__stdio_common_vfprintf", 4),     Make<1>("__stdio_common_vfprintf_s", 4),
        Make<2>("__stdio_common_vfprintf_p", 4),   Make<3>("__stdio_common_vfwprintf", 4),
        Make<4>("__stdio_common_vfwprintf_s", 4),  Make<5>("__stdio_common_vfwprintf_p", 4),
        Make<6>("__stdio_common_vsprintf", 5),     Make<7>("__stdio_common_vsprintf_s", 5),
        Make<8>("__stdio_common_vsprintf_p", 5),   Make<9>("__stdio_common_vsnprintf_s", 6),
        Make<10>("__stdio_common_vswprintf", 5),   Make<11>("__stdio_common_vswprintf_s", 5),
        Make<12>("__stdio_common_vswprintf_p", 5), Make<13>("__stdio_common_vsnwprintf_s", 6),
        Make<14>("__stdio_common_vsscanf", 5),     Make<15>("__stdio_common_vswscanf", 5),
        Make<16>("__stdio_common_vfscanf", 4),     Make<17>("__stdio_common_vfwscanf", 4),
    };
    for (Entry& e : entries) {
      void* target = reinterpret_cast<void*>(GetProcAddress(ucrt, e.name));
      if (!target) continue;
      *e.slotField = e.slot;
      *e.original = reinterpret_cast<Fn7>(Detour(target, e.hook, e.name));
    }
  }
};

__attribute__((init_priority(101))) Installer installer;  // before the test's own globals

}  // namespace
