#pragma once
/**
 * The menu a window installs while it is the main window, and the menu it
 * replaced, which goes back when the window resigns or closes.
 *
 * Threads: main thread only. Ownership: holds one reference to the replaced menu.
 */

#include "ZelApp.h"

#include <memory>
#include <vector>

class ZelMenuHolder
{
public:
	/// Installs `items` as the main menu; the first install keeps the menu it replaced.
	void install(std::vector<std::shared_ptr<ZelMenuItem>> items)
	{
		std::shared_ptr<ZelMenu> previous = ZelApp_setMenuItems(std::move(items));
		if (!holds)
		{
			oldMenu = previous;
			holds = true;
		}
	}
	/// Puts back the menu replaced (an empty menu when there was none); nothing when none is installed.
	void restore(void)
	{
		if (!holds)
			return;
		if (oldMenu)
			ZelApp_setMenu(oldMenu);
		else
			ZelApp_setMenuItems({});
		oldMenu = nullptr;
		holds = false;
	}
	bool isInstalled(void) const { return holds; }

private:
	std::shared_ptr<ZelMenu> oldMenu;
	bool holds = false;
};
