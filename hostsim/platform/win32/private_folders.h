// The private folders of a run's worker, which MakePrivateFolder names after
// the process that made them: its supervisor removes them once it has ended.
#pragma once

#include <windows.h>

namespace hostsim::platform {

// Removes the private folders (and the copies in them) that the ended process
// `processId` made in the temporary folder.
void RemovePrivateFoldersOf(DWORD processId);

}  // namespace hostsim::platform
