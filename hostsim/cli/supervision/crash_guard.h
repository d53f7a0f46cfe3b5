// A plug-in that crashes the worker ends it by that very signal, so that the
// supervisor can name it.
#pragma once

namespace hostsim::cli {

// Installs handlers for the fatal signals that put back the default action
// and raise the signal again: a sanitizer's own handler would otherwise turn
// the crash into an ordinary exit.
// `beforeCrash`, when given, runs first in the handler (so only
// async-signal-safe calls in it): the worker notes there whether it ran out
// of memory.
void InstallCrashGuard(void (*beforeCrash)() = nullptr);

}  // namespace hostsim::cli
