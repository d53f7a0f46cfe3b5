// What the hostile plug-in does to its host through the operating system; a
// POSIX part (posix/) and a Win32 part (win32/) each do it their system's way.
#pragma once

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

// Runs when the host unloads the library: a fault (on Windows a fail-fast
// exception) at that time.
void CrashAtUnload();

// Holds the marker named by HOSTILE_MARK (if set) open for as long as this
// process lives, so that a test can see whether any process of the run is
// still alive; then sleeps for minutes.
[[noreturn]] void HoldMarkerAndSleep();

}  // namespace hostile
