/*
 * Carries text each way in a local std::string, lent by reference to a block on the main thread.
 */
#include "ZelClipboard.h"

#include "ZelApp.h"
#include "ZelWindowPlatform.h"

#include <string>

ZelText ZelClipboard_getContents(void)
{
	std::string text;
	ZelApp_executeOnMainThread([&] { text = ZelWindowPlatform_getClipboardText(); });
	return ZelText_make(text.c_str());
}

void ZelClipboard_setText(ZelText text)
{
	// NULL has to stop here: no std::string can be built from it.
	if (!text || !*text)
		return;
	std::string copy = text;
	ZelApp_executeOnMainThread([&] { ZelWindowPlatform_setClipboardText(copy); });
}
