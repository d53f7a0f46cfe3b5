// The UTF-32 to UTF-16 conversion for x86-64 processors with SSE4.1 (and the
// SSSE3 byte shuffle every one of them has): an unsigned pack narrows plain
// blocks, and mixed blocks are packed by shuffles. This file is built with
// SSE4.1 enabled; only the dispatch calls into it, after asking the processor.
#include "kernel_paths.h"

#if defined(__x86_64__) || defined(_M_X64)

#include "sse41_blocks.h"

namespace dorvane {

char16_t* WriteUTF16WithSSE41(const unsigned char* at, std::size_t count, char16_t* out) noexcept {
  return WriteInBlocksSSE41(at, count, out);
}

std::size_t ConvertUTF32ToUTF16WithSSE41(const void* units, std::size_t count, char16_t* output) noexcept {
  return Terminate(output, WriteUTF16WithSSE41(static_cast<const unsigned char*>(units), count, output));
}

}  // namespace dorvane

#endif
