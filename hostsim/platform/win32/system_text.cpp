// UTF-8 and UTF-16 through MultiByteToWideChar and WideCharToMultiByte, and
// error messages through FormatMessageW.
#include "hostsim/platform/win32/system_text.h"

namespace hostsim::platform {

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  int size = KeepingTeb(
      [&] { return MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0); });
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  KeepingTeb(
      [&] { return MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size); });
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  int size = KeepingTeb([&] {
    return WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  });
  std::string narrow(static_cast<std::size_t>(size), '\0');
  KeepingTeb([&] {
    return WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                               nullptr);
  });
  return narrow;
}

std::string SystemMessage(DWORD error, std::string_view subject) {
  wchar_t* text = nullptr;
  // Without inserts: the message's "%1" is replaced below, by text that no
  // format directive can misread.
  DWORD size = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                              nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = size && text ? Utf8FromWide(std::wstring_view(text, size)) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  for (std::size_t at = 0; (at = message.find("%1", at)) != std::string::npos; at += subject.size()) {
    message.replace(at, 2, subject);
  }
  for (char& c : message) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!message.empty() && (message.back() == ' ' || message.back() == '.')) message.pop_back();
  return message;
}

}  // namespace hostsim::platform
