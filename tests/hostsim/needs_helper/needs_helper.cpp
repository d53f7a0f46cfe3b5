// A plug-in DLL that imports from hostsim_helper.dll: it loads where that
// library is beside it and fails, naming it, where it is not.
extern "C" __declspec(dllimport) int HelperAnswer();

extern "C" __declspec(dllexport) void REALPluginMain(void* (*resolver)(const char*)) {
  if (resolver != nullptr && HelperAnswer() == 42) resolver("RegisterPluginVersion");
}
