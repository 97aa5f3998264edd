// Keeps the UI responsive while a network call made on the UI thread waits: the UI installs a hook on its
// own thread, and waits on that thread call it between short slices. Waits on other threads never call it.
#pragma once

#include <functional>

namespace bw::net {

// Installs the hook for the calling thread (an empty function removes it).
void SetNetUiEventHook(std::function<void()> hook);

// True when the calling thread installed the hook.
bool OnNetUiEventHookThread();

// Calls the hook when the calling thread installed it; does nothing elsewhere.
void CallNetUiEventHook();

}  // namespace bw::net
