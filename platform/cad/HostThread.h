// Calls that other threads of the process have run on the host's thread.
//   The host's thread is the one that made the host's windows
//   (createHostWindows) until shutdownHost. runOnHostThread queues a call
//   and waits until that thread has run it: the host's thread takes the
//   waiting calls in its message loop (pumpMessages, which the editor runs
//   before each input token) and while it waits at the terminal for a line
//   (the console watches hostCallWakeFd). Calls run in order, one at a
//   time, in the application context: a string that one of them sends
//   with sendStringToExecute to the current document is typed input,
//   read by whatever prompt reads next.
//   Failure: false, the call not run, when there is no host thread or the
//   host shuts down before taking it. An exception leaving a call is caught
//   there and reported on the command line; the caller gets false.
//   Threads: any. From the host's thread itself the call runs at once.
#pragma once

#include <functional>

#include "platform/cad/api.h"

namespace cad {

CAD_API bool runOnHostThread(const std::function<void()>& fn);
// Whether the calling thread is the host's.
CAD_API bool isHostThread();
// Runs the calls waiting (the host's thread only, else nothing); how many
// ran.
CAD_API int runHostCalls();
// A descriptor that is readable while calls wait (for a poll), -1 when
// none could be made.
CAD_API int hostCallWakeFd();
// Whether the calling code runs within a call of another thread.
CAD_API bool inApplicationContext();

}  // namespace cad
