// The window's key and activation hooks, forwarded to the demo system while it runs.
#pragma once

namespace zep {

// Installs receivers that pass keys to the demo system's keyboard state and activation
// changes to its timer whenever the demo system is running.
void InstallDemoHooks();
void RemoveKeyHook();
void RemoveActivationHook();

}  // namespace zep
