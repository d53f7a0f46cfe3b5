// The bootstrap's bytes: fixed-size numbers, least significant byte first,
// and texts after their length.
#include "hostsim/cli/supervision/worker_bootstrap.h"

#include <bit>
#include <cstring>

namespace hostsim::cli {
namespace {

void PutNumber(std::string& bytes, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutText(std::string& bytes, std::string_view text) {
  PutNumber(bytes, text.size(), 4);
  bytes.append(text);
}

// Takes from the front of `bytes`; every taking fails once one has.
struct Reader {
  std::string_view bytes;
  bool failed = false;

  std::uint64_t Number(std::size_t size) {
    if (failed || bytes.size() < size) {
      failed = true;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    bytes.remove_prefix(size);
    return value;
  }

  std::string Text() {
    std::uint64_t size = Number(4);
    if (failed || bytes.size() < size) {
      failed = true;
      return {};
    }
    std::string text(bytes.substr(0, size));
    bytes.remove_prefix(size);
    return text;
  }
};

}  // namespace

std::string BootstrapBytes(const WorkerBootstrap& bootstrap) {
  std::string bytes;
  PutNumber(bytes, bootstrap.reportHandle, 8);
  bytes.append(bootstrap.secret.data(), bootstrap.secret.size());
  PutNumber(bytes, bootstrap.earlierResults.size(), 4);
  for (const RunResult& result : bootstrap.earlierResults) PutText(bytes, EncodeResult(result));
  PutNumber(bytes, bootstrap.earlierChildren.size(), 4);
  for (const ChildResult& child : bootstrap.earlierChildren) {
    PutNumber(bytes, static_cast<std::uint32_t>(child.exitStatus), 4);
    PutNumber(bytes, static_cast<std::uint32_t>(child.signal), 4);
    PutNumber(bytes, static_cast<std::uint32_t>(child.interruption), 4);
    PutNumber(bytes, child.timedOut ? 1 : 0, 1);
    PutNumber(bytes, std::bit_cast<std::uint64_t>(child.seconds), 8);
    PutText(bytes, child.standardOutput);
    PutText(bytes, child.standardError);
    PutText(bytes, child.failure);
  }
  return bytes;
}

std::optional<WorkerBootstrap> ParseBootstrap(std::string_view bytes) {
  Reader reader{bytes};
  WorkerBootstrap bootstrap;
  bootstrap.reportHandle = reader.Number(8);
  if (reader.bytes.size() < bootstrap.secret.size()) return std::nullopt;
  std::memcpy(bootstrap.secret.data(), reader.bytes.data(), bootstrap.secret.size());
  reader.bytes.remove_prefix(bootstrap.secret.size());
  for (std::uint64_t count = reader.Number(4); count > 0 && !reader.failed; --count) {
    std::optional<RunResult> result = DecodeResult(reader.Text());
    if (!result) return std::nullopt;
    bootstrap.earlierResults.push_back(std::move(*result));
  }
  for (std::uint64_t count = reader.Number(4); count > 0 && !reader.failed; --count) {
    ChildResult child;
    child.exitStatus = static_cast<int>(static_cast<std::uint32_t>(reader.Number(4)));
    child.signal = static_cast<int>(static_cast<std::uint32_t>(reader.Number(4)));
    child.interruption = static_cast<int>(static_cast<std::uint32_t>(reader.Number(4)));
    child.timedOut = reader.Number(1) != 0;
    child.seconds = std::bit_cast<double>(reader.Number(8));
    child.standardOutput = reader.Text();
    child.standardError = reader.Text();
    child.failure = reader.Text();
    bootstrap.earlierChildren.push_back(std::move(child));
  }
  if (reader.failed || !reader.bytes.empty()) return std::nullopt;
  return bootstrap;
}

}  // namespace hostsim::cli
