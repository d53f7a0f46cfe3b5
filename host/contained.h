// The one way the plug-in stops a native exception: around a host call that
// may throw, at the border back into the host, and in the guard of the
// string conversion. No other code catches.
#pragma once

#include <exception>
#include <type_traits>

namespace dorvane {

// Runs `work` and returns its result; when a native exception comes out of
// it, the exception ends here and the result is value-initialised (nil, 0,
// false, or nothing).
template <typename Work>
auto Contained(Work&& work) noexcept -> std::invoke_result_t<Work&> {
  using Result = std::invoke_result_t<Work&>;
  try {
    return work();
  } catch (...) {
    if constexpr (!std::is_void_v<Result>) return Result{};
  }
}

// As above, but a native exception out of `work` is handed to `onFailure`
// (its address for one of the standard family, null for any other kind),
// whose result is returned instead. A failure inside `onFailure` ends here
// too, with the value-initialised result.
template <typename Work, typename OnFailure>
auto Contained(Work&& work, OnFailure&& onFailure) noexcept -> std::invoke_result_t<Work&> {
  using Result = std::invoke_result_t<Work&>;
  try {
    return work();
  } catch (const std::exception& exception) {
    return Contained([&]() -> Result { return onFailure(&exception); });
  } catch (...) {
    return Contained([&]() -> Result { return onFailure(nullptr); });
  }
}

}  // namespace dorvane
