/*
 * Holds the process's one shared keyboard layout behind a mutex, choosing it on first request and
 * letting setLayout replace it.
 */
#include "ZelKeyboardLayoutPlatform.h"

#include "ZelModuleLog.h"

#include <mutex>

namespace zel::keyboard
{

namespace
{
class NullLayout : public Layout
{
public:
	char *characters(uint16_t, uint64_t, uint32_t *) override { return nullptr; }
};

std::mutex layoutMutex;
std::shared_ptr<Layout> installed;
}

std::unique_ptr<Layout> makeNullLayout(void)
{
	return std::make_unique<NullLayout>();
}

std::shared_ptr<Layout> currentLayout(void)
{
	std::lock_guard<std::mutex> lock(layoutMutex);
	if (!installed)
	{
		std::string why;
		std::unique_ptr<Layout> x11 = makeX11Layout(nullptr, &why);
		if (x11)
			installed = std::move(x11);
		else
		{
			ZEL_LOG("No keyboard layout (%s): keys are named by their positions.", why.c_str());
			// The null layout is installed like a real one, so a failed X attempt isn't repeated
			// on each call, only after setLayout has installed NULL.
			installed = makeNullLayout();
		}
	}
	return installed;
}

std::shared_ptr<Layout> setLayout(std::shared_ptr<Layout> layout)
{
	std::lock_guard<std::mutex> lock(layoutMutex);
	std::swap(installed, layout);
	return layout;
}

}
