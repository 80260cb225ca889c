#pragma once
/**
 * The render-window class: a node that owns one window, shows the layers it
 * receives there (zel::scene::SceneWindow, ZelSceneWindow.h: the window's
 * drawing, its scene renderer and its frames' playback statistics), applies
 * the window properties that reach it, keeps a default pointer interaction
 * from three mouse listeners, and reports every render and every change of
 * that interaction by firing its updated-window trigger with new rendered
 * layers. A render whose report would queue behind the last one, still
 * waiting to be handed on and holding a render alone, goes into that report
 * instead (the newest layers win); reports with interactions are always
 * fired, in order. Entry points follow the node-class contract
 * (ZelNodeClass.h); the slot holds a counted block.
 *
 * Threads: init, trigger start and stop and fini on the runtime's thread
 * (never the main thread: the window is made, changed and closed there
 * synchronously); events on a chain worker. An event hands its layers to
 * the window and returns: it never waits for a frame. The mouse callbacks
 * (main thread) update and report the interaction under a lock of its own;
 * they read the root last drawn without waiting for drawing either. The
 * trigger fires from the thread of trigger start, the chain worker and the
 * main thread (pointer changes, and the window's own reports).
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelLayerEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelList_ZelLayer.h"
#include "ZelMultisample.h"
#include "ZelRenderedLayers.h"
#include "ZelWindowProperty.h"

