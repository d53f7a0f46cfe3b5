// The UTF-32 to UTF-16 conversion for x86-64 processors with SSSE3, whose
// byte shuffle packs mixed blocks. This file is built with SSSE3 enabled;
// only the dispatch calls into it, after asking the processor.
#include "utf32_to_utf16_kernel.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <tmmintrin.h>

namespace dorvane {

namespace {

simd::Vec128 ShuffleBytes(simd::Vec128 bytes, simd::Vec128 indices) noexcept {
  return _mm_shuffle_epi8(bytes, indices);
}

}  // namespace

std::size_t ConvertUTF32ToUTF16WithSSSE3(const void* units, std::size_t count, char16_t* output) noexcept {
  char16_t* end = WriteInBlocks<WriteMixedBlockShuffled<ShuffleBytes>>(static_cast<const unsigned char*>(units), count, output);
  return Terminate(output, end);
}

}  // namespace dorvane

#endif
