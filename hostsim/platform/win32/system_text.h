// Text between hostsim's UTF-8 and the UTF-16 of the Win32 API, and the
// system's own words for an error code. Only the Win32 parts include this.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace hostsim::platform {

// UTF-8 to UTF-16 and back; a malformed sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// Runs `call` (a call into the system) and puts back the TEB register
// after it. On Windows ARM64, x18 holds the thread's TEB, which code reads
// for thread-local data without loading it again; Debian's arm64 Wine runs
// its DLLs as Linux code, where x18 is a scratch register, and its code
// page conversions leave another value there (the next thread_local read
// faulted: a traced call whose string the host converts).
template <typename Call>
auto KeepingTeb(Call call) {
#if defined(__aarch64__)
  void* teb = nullptr;
  asm volatile("mov %0, x18" : "=r"(teb));
  auto result = call();
  asm volatile("mov x18, %0" : : "r"(teb) : "memory");
  return result;
#else
  return call();
#endif
}

// The system's message for `error` as one line in UTF-8, without its final
// full stop; any "%1" in it names `subject` ("error N" when the system has no
// message).
std::string SystemMessage(DWORD error, std::string_view subject = "the file");

}  // namespace hostsim::platform
