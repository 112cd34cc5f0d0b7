#pragma once

#include <exception>
#include <functional>

// Runs `work` on a thread of its own while the calling thread goes on with its event loop, and
// returns once the work has ended, with what it threw (or the failure to start the thread).
// The loop ends on the worker's word alone: a quit of the application ends every event loop,
// and joining a worker still at work would then freeze whoever waits for it.
std::exception_ptr RunBesideEventLoop(const std::function<void()>& work);
