// A loadable library without REALPluginMain, for hostsim's loading tests.
extern "C" int NotAPlugin() { return 0; }
