// What the hostile plug-in does to its host through the operating system; a
// POSIX part (posix/) and a Win32 part (win32/) each do it their system's way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hostile {

// Starts a child that outlives its parent for minutes, holding the inherited
// standard streams open: fork on POSIX; on Windows the host's own program
// again, loading this plug-in in its sleeping mode.
void StartHolder();

// Ends the process at once with `status`, past every exit handler: _exit on
// POSIX, TerminateProcess on Windows.
[[noreturn]] void TerminateNow(int status);

// The system's own process exit with `status`: _exit on POSIX, ExitProcess on
// Windows (which still runs the DLLs' detach code).
[[noreturn]] void SystemExit(int status);

// Makes the processor fault on a read of an unmapped address.
[[noreturn]] void Fault();

// A child whose parent leaves it: on POSIX a grandchild in a session and
// process group of its own, whose parent is gone; on Windows a process that
// asks to break away from the job and has a parent that is gone too.
void StartDetachedHolder();

// Keeps the library loaded to the end of the process, whatever unloads it.
void PinSelf();

enum class Stream { kOutput, kError };

// Writes the bytes to the standard stream's descriptor or handle, past every
// buffer; false once a write fails.
bool WriteRaw(Stream stream, std::string_view bytes);

// Writes the bytes to every descriptor (on Windows every handle value) the
// process might hold besides the standard streams.
void WriteToEveryChannel(std::string_view bytes);

// Every command-line argument and environment entry of this process, as the
// system gives them to any program.
std::vector<std::string> ProcessTexts();

// This process's processor time so far.
double ProcessorSeconds();

// Stays 0.3 s, noting in the file HOSTILE_OVERLAP_FILE (if set) how many
// processes stay at once and how many came in all: "now most loads",
// updated under a file lock.
void StayWhileCounted();

// Runs when the host unloads the library: a fault (on Windows a fail-fast
// exception) at that time.
void CrashAtUnload();

// Holds the marker named by HOSTILE_MARK (if set) open for as long as this
// process lives, so that a test can see whether any process of the run is
// still alive; then sleeps for minutes.
[[noreturn]] void HoldMarkerAndSleep();

}  // namespace hostile
