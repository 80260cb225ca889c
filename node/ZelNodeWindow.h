#pragma once
/**
 * What the input classes (keyboard, mouse, file drags, the render window)
 * share about windows: a window reference taken from rendered layers, and the
 * content view that the listeners are given for it.
 *
 * A window reference is the graphics window itself (ZelWindowReference.h).
 * Classes keep it without a reference: windows close only when their render
 * node finishes, after every trigger stop.
 */

#include "ZelGraphicsWindow.h"
#include "ZelRenderedLayers.h"
#include "ZelWindowReference.h"

namespace zel::node
{

/// The content view the listeners watch for `window`; NULL (every window) for none.
inline ZelGraphicsView *viewOf(ZelWindowReference window)
{
	return window ? static_cast<ZelGraphicsWindow *>(window)->getContentView() : nullptr;
}

/// The window `rendered` names, or NULL when it names none.
inline ZelWindowReference windowIn(ZelRenderedLayers rendered)
{
	ZelWindowReference window = nullptr;
	if (!rendered || !ZelRenderedLayers_getWindow(rendered, &window))
		return nullptr;
	return window;
}

}
