/*
 * Keeps the process's one display source behind a lock, choosing it on first use, and implements
 * the source whose displays are set by hand. In that source one mutex guards the list, the failure
 * switch and the handler; a second is held for the whole of a notice, so unwatch waits for a
 * running handler. Where both are needed, callMutex is taken first.
 */
#include "ZelScreenPlatform.h"

namespace zel::screen
{

NullSource::NullSource(std::vector<Display> displays) : displays(std::move(displays))
{
}

bool NullSource::getDisplays(std::vector<Display> &out)
{
	std::lock_guard<std::mutex> lock(mutex);
	if (failing)
	{
		out.clear();
		return false;
	}
	out = displays;
	return true;
}

void NullSource::watch(ChangeHandler newHandler)
{
	std::lock_guard<std::mutex> lock(mutex);
	handler = std::move(newHandler);
}

void NullSource::unwatch()
{
	std::lock_guard<std::mutex> calling(callMutex);
	std::lock_guard<std::mutex> lock(mutex);
	handler = nullptr;
}

void NullSource::setDisplays(std::vector<Display> newDisplays)
{
	std::lock_guard<std::mutex> lock(mutex);
	displays = std::move(newDisplays);
}

void NullSource::setFailing(bool newFailing)
{
	std::lock_guard<std::mutex> lock(mutex);
	failing = newFailing;
}

void NullSource::notify(uint32_t displayId, uint32_t flags)
{
	std::lock_guard<std::mutex> calling(callMutex);
	ChangeHandler current;
	{
		// Copied out so that the handler runs without this mutex, which getDisplays takes: a
		// handler may list displays.
		std::lock_guard<std::mutex> lock(mutex);
		current = handler;
	}
	if (current)
		current(displayId, flags);
}

namespace
{
std::mutex sourceMutex;
std::shared_ptr<Source> installed;
}

std::shared_ptr<Source> currentSource()
{
	std::lock_guard<std::mutex> lock(sourceMutex);
	if (!installed)
	{
		std::unique_ptr<Source> x11 = makeX11Source();
		if (x11)
			installed = std::move(x11);
		else
			installed = std::make_shared<NullSource>();
	}
	return installed;
}

std::shared_ptr<Source> setSource(std::shared_ptr<Source> source)
{
	std::lock_guard<std::mutex> lock(sourceMutex);
	std::swap(installed, source);
	return source;
}

}
