// A library that another fixture DLL links to and that is kept out of its way.
extern "C" __declspec(dllexport) int HelperAnswer() { return 42; }
