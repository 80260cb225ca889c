// Process entry: the working directory, the command line, the start of the
// runtime and the main thread's event loop until the composition has stopped.
//
// The program runs in "/", as a desktop starts an application, wherever it was
// started from (a terminal's folder, a menu's home folder): the composition
// names its images by relative paths, which from "/" resolve in the resources
// folder found from the executable's own path. The command line carries no
// path (the runner options take addresses and descriptors), and folders named
// in the environment are read from where the program was started.

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelRuntime.h"
#include "ZelWindowPlatform.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
/// Platform tuning (glibc): every thread that allocates may otherwise get an
/// allocation arena of its own (up to eight per core), and each arena keeps the
/// frame buffers freed in it for reuse by that arena alone. Movie frames are
/// made on decoder threads and freed on others, so with many arenas the
/// resident size kept growing over clip changes. Two arenas keep it bounded.
/// A value given in the environment wins.
void tuneAllocator()
{
#if defined(__GLIBC__)
	const char *tunables = getenv("GLIBC_TUNABLES");
	if (getenv("MALLOC_ARENA_MAX") || (tunables && strstr(tunables, "arena_max")))
		return;
	mallopt(M_ARENA_MAX, 2);
#endif
}
}

extern "C" {

/// Records the main thread for the application library before any other
/// static initialiser might ask for it.
__attribute__((constructor(101))) void ZelRuntimeMain_init(void)
{
	ZelApp_mainThread = pthread_self();
	tuneAllocator();
}

}

int main(int argc, char **argv)
{
	// The dispatch layer's record is set here, not in the early initialiser:
	// that layer's own static initialisation runs later and would reset it.
	ZelDispatch_setMainThread();
	zel::app::enterRootDirectory();
	// The window system on the display when there is one; it starts with the application shell.
	ZelWindowPlatform_install();
	zelInit(argc, argv);
	return ZelRuntime_runUntilStopped();
}
