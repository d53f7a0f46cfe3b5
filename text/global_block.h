// The scoped owner of one block of the platform's global memory.
//
// Contract: the block is taken when the owner is made and given back exactly
// once when the owner goes, on every way out of the scope, an unwinding
// native exception included. A refused request (or one of 0 bytes or fewer)
// leaves the owner empty.
#pragma once

#include <cstdint>

#include "platform/global_memory.h"

namespace dorvane {

class GlobalBlock {
 public:
  explicit GlobalBlock(std::int64_t bytes) noexcept : block_(platform::AllocateGlobalBlock(bytes)) {}
  ~GlobalBlock() { platform::FreeGlobalBlock(block_); }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;

  explicit operator bool() const noexcept { return block_ != nullptr; }
  void* Get() const noexcept { return block_; }

 private:
  void* block_;
};

}  // namespace dorvane
