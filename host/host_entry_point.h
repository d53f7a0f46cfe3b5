// A host function bound by name on first use, with an empty result while the
// host lacks it.
#pragma once

#include <atomic>
#include <type_traits>

#include "host/host_types.h"
#include "host/resolver.h"

namespace dorvane {

template <typename Signature>
class HostEntryPoint;

// The result a caller sees: the host's one-byte flag becomes a bool.
template <typename R>
using HostResultOf = std::conditional_t<std::is_same_v<R, HostFlag>, bool, R>;

template <typename R, typename... Args>
class HostEntryPoint<R(Args...)> {
 public:
  using Function = R (*)(Args...);
  using Result = HostResultOf<R>;

  constexpr explicit HostEntryPoint(const char* name) noexcept : name_(name) {}

  // Calls the host function, or yields the empty result (nil, 0, false, or
  // nothing) when the host has no entry of this name. A missing entry is
  // looked up again on the next call. A native exception that the host
  // function throws passes through to the caller's guard.
  Result operator()(Args... args) const {
    Function function = Bind();
    if (!function) return EmptyResult();
    if constexpr (std::is_void_v<R>) {
      function(args...);
    } else if constexpr (std::is_same_v<R, HostFlag>) {
      return function(args...) != 0;
    } else {
      return function(args...);
    }
  }

  // Whether the host has the entry, bound as a call binds it; for a caller
  // that must not go on without it (the call's own empty result does not say).
  bool Available() const noexcept { return Bind() != nullptr; }

  // Forgets the bound address, so the next call looks the name up again.
  void Unbind() const noexcept { slot_.store(nullptr, std::memory_order_relaxed); }

 private:
  static Result EmptyResult() noexcept {
    if constexpr (!std::is_void_v<R>) return Result{};
  }

  Function Bind() const noexcept {
    void* address = slot_.load(std::memory_order_acquire);
    if (!address) {
      // Threads that race here each ask the resolver and store the same answer.
      address = ResolveHostEntry(name_);
      slot_.store(address, std::memory_order_release);
    }
    return reinterpret_cast<Function>(address);
  }

  const char* name_;
  mutable std::atomic<void*> slot_{nullptr};
};

}  // namespace dorvane
