// Process entry: the command line, the start of the runtime and the main
// thread's event loop until the composition has stopped.

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelRuntime.h"
#include "ZelWindowPlatform.h"

#include <pthread.h>

extern "C" {

/// Records the main thread for the application library before any other
/// static initialiser might ask for it.
__attribute__((constructor(101))) void ZelRuntimeMain_init(void)
{
	ZelApp_mainThread = pthread_self();
}

}

int main(int argc, char **argv)
{
	// The dispatch layer's record is set here, not in the early initialiser:
	// that layer's own static initialisation runs later and would reset it.
	ZelDispatch_setMainThread();
	// The window system on the display when there is one; it starts with the application shell.
	ZelWindowPlatform_install();
	zelInit(argc, argv);
	return ZelRuntime_runUntilStopped();
}
