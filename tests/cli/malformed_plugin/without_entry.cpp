// A shared library that exports a function but no REALPluginMain.
extern "C" __attribute__((visibility("default"))) int NotAPlugin() { return 1; }
