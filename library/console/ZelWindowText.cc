/*
 * Runs a console window: keys and appended lines change a text model, and an OpenGL drawing
 * callback paints the lines in view. Every change is made under modelMutex and then marks the
 * layer for display; the draw queue later takes the same lock just long enough to fit the view to
 * the window's height and copy the visible text. The C functions at the end bring window work to
 * the main thread, and those that finish later hold a reference to the window meanwhile. Making a
 * window fades it in, and closing fades it out before the platform window is destroyed.
 */
#include "ZelWindowText.h"

#include "ZelConsoleText.h"

#include "ZelApp.h"
#include "ZelClipboard.h"
#include "ZelDispatch.h"
#include "ZelFont.h"
#include "ZelGlContext.h"
#include "ZelGraphicsLayer.h"
#include "ZelGraphicsView.h"
#include "ZelGraphicsWindow.h"
#include "ZelHeap.h"
#include "ZelImageText.h"
#include "ZelIoSurfacePool.h"
#include "ZelMenuHolder.h"
#include "ZelModuleLog.h"
#include "ZelRuntimeCompositionState.h"
#include "ZelWindowFade.h"
#include "ZelWindowPlatform.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

/// Virtual key codes the console handles itself.
constexpr uint16_t returnKeyCode = 36, deleteKeyCode = 51, forwardDeleteKeyCode = 117;
/// Points of the console's font (the platform's usual size for user text) and its margin.
constexpr double fontPoints = 12;
constexpr double marginPoints = 4;

// Handlers, event monitors and the layer all hold this object as a raw pointer, so close must
// detach them before the object goes away. State is split by thread: main-thread fields,
// draw-queue fields, atomics read across threads, and the model behind its mutex.
class ZelWindowTextInternal : public ZelGraphicsLayerWindow
{
public:
	static ZelWindowTextInternal *make(void);
	~ZelWindowTextInternal() override;

	// ---- the drawing layer's view of the window
	ZelPlatformWindow getPlatformWindow(void) override { return platform; }
	ZelGraphicsView *getContentView(void) override { return view.get(); }
	float getBackingScaleFactorCached(void) override { return backingScale.load(); }
	void setBackingScaleFactorCached(float scale) override { backingScale = scale; }
	bool maintainsPixelSizeWhenBackingChanges(void) override { return false; }
	void scheduleResize(double, double) override {}
	void getContentAspectRatio(double *width, double *height) override { *width = *height = 0; }
	bool isFullScreen(void) override { return platform && ZelWindowPlatform_getState(platform).fullScreen; }
	uint64_t getStyleMaskWhenWindowed(void) override { return ZelGraphicsLayer_ResizableStyleMask | 1 | 4; }
	ZelPlatformRect getContentRectWhenWindowed(void) override { return platform ? ZelWindowPlatform_getState(platform).frame : ZelPlatformRect{}; }
	ZelDisplayRefresh_RequestedFrameTrigger getRequestedFrame(void) override { return nullptr; }

	void enableTriggers(ZelWindowText_TypedTrigger line, ZelWindowText_TypedTrigger word, ZelWindowText_TypedTrigger character)
	{
		// The functions are stored before the flag is raised, and disableTriggers lowers the flag
		// before clearing them, so a raised flag isn't seen ahead of its functions.
		typedLine = line;
		typedWord = word;
		typedCharacter = character;
		triggersEnabled = true;
	}
	void disableTriggers(void)
	{
		triggersEnabled = false;
		typedLine = typedWord = typedCharacter = nullptr;
	}
	void appendLine(const std::string &line);
	void clear(void);
	void copyText(void);
	void selectAllText(void);
	void close(std::function<void()> completion);
	/// Fades the opacity to `target`, then runs `completion` (main thread); a newer fade stops an older one.
	void fade(float target, std::function<void()> completion)
	{
		// Each fade remembers its own number: when a second fade makes the counter 2, the first
		// one's test of 1 against 2 fails and it is no longer current.
		uint64_t generation = ++fadeGeneration;
		zel::window::fadeOpacity(
			alive, [this, generation] { return generation == fadeGeneration; }, opacity, target, ZelApp_windowFadeSeconds,
			[this](float value) {
				opacity = value;
				// A fade step that arrives after close finds no platform window and only records
				// the value.
				if (platform)
					ZelWindowPlatform_setOpacity(platform, value);
			},
			std::move(completion));
	}

	std::mutex modelMutex;  ///< the model is changed on the main thread and read on the draw queue
	zel::console::ConsoleText model;
	std::shared_ptr<ZelGraphicsLayer> layer;

private:
	void becomeMainWindow(void);
	void resignMainWindow(void);
	ZelPlatformEvent *keyDown(ZelPlatformEvent *event);
	ZelPlatformEvent *scrollWheel(ZelPlatformEvent *event);
	void typeText(const std::u16string &characters);
	void redraw(void)
	{
		// The handlers are installed before make creates the layer, so a resize can arrive while
		// it is still null.
		if (layer)
			layer->setNeedsDisplay();
	}
	static void resized(void *user, uint32_t width, uint32_t height);
	static ZelIoSurfacePoolHandle draw(void *user);

	ZelPlatformWindow platform = nullptr;
	std::unique_ptr<ZelGraphicsView> view;
	uint64_t keyMonitor = 0, scrollMonitor = 0;
	// Atomic because draw reads it on the draw queue while the scale is set elsewhere.
	std::atomic<float> backingScale{1};
	std::atomic<bool> triggersEnabled{false};
	std::atomic<ZelWindowText_TypedTrigger> typedLine{nullptr}, typedWord{nullptr}, typedCharacter{nullptr};
	ZelMenuHolder menus;               ///< main thread
	// Handed to every fade; the destructor drops the window's own hold on it before anything else.
	std::shared_ptr<bool> alive = std::make_shared<bool>(true);
	uint64_t fadeGeneration = 0;       ///< main thread
	float opacity = 0;                 ///< main thread
	uint32_t pixelWidth = 0, pixelHeight = 0;  ///< draw queue
	ZelFont font{};
	double lineHeightPixels = 0;       ///< draw queue
};

// Returns NULL before allocating anything when the platform gives no window. The font and scale
// are set before the layer is made, because the layer's draw callback uses both.
ZelWindowTextInternal *ZelWindowTextInternal::make(void)
{
	ZelPlatformWindowOptions options;
	options.width = 400;
	options.height = 600;
	options.visible = false;
	ZelPlatformWindow platform = ZelWindowPlatform_createWindow(options);
	if (!platform)
		return nullptr;
	auto *window = new ZelWindowTextInternal;
	window->platform = platform;
	window->view = std::make_unique<ZelGraphicsView>(platform);
	// The name is this function's to free, and NULL gives an empty title.
	char *name = ZelApp_getName();
	ZelWindowPlatform_setTitle(platform, name ? name : "");
	free(name);
	// A fixed-pitch face, black on white.
	window->font = ZelFont_make(ZelText_make("DejaVu Sans Mono"), fontPoints, false, ZelColor_makeWithRGBA(0, 0, 0, 1), ZelHorizontalAlignment_Left, 1, 1);
	// Kept for the window's whole life and balanced by the release in the destructor.
	ZelFont_retain(window->font);
	window->backingScale = ZelWindowPlatform_getState(platform).backingScaleFactor;

	ZelPlatformWindowHandlers handlers;
	handlers.focusChanged = [window](bool focused) {
		if (focused)
			window->becomeMainWindow();
		else
			window->resignMainWindow();
	};
	handlers.resized = [window] { window->redraw(); };
	handlers.exposed = [window] { window->redraw(); };
	ZelWindowPlatform_setHandlers(platform, std::move(handlers));
	window->keyMonitor = ZelWindowPlatform_addLocalMonitor(ZelPlatformEventMask(ZelPlatformEvent_KeyDown),
		[window](ZelPlatformEvent *event) { return window->keyDown(event); });
	window->scrollMonitor = ZelWindowPlatform_addLocalMonitor(ZelPlatformEventMask(ZelPlatformEvent_ScrollWheel),
		[window](ZelPlatformEvent *event) { return window->scrollWheel(event); });
	window->layer = ZelGraphicsLayer::make(window, nullptr, nullptr, window->backingScale.load(), resized, draw, window);
	window->view->setBackingPropertiesHandler([window] {
		if (window->layer)
			window->layer->viewDidChangeBackingProperties();
	});
	// Opacity goes to 0 before the window is shown, so it doesn't flash up ahead of the fade in.
	ZelWindowPlatform_setOpacity(platform, 0);
	ZelWindowPlatform_show(platform);
	return window;
}

ZelWindowTextInternal::~ZelWindowTextInternal()
{
	alive.reset();
	if (platform)
		close(nullptr);
	ZelFont_release(font);
}

// Can be called again: the first call nulls `platform`, so later ones skip the teardown and only
// run `completion`. The destructor relies on this for a window that was never closed.
void ZelWindowTextInternal::close(std::function<void()> completion)
{
	if (platform)
	{
		// As the window's will-close notification: give back the menu it installed.
		resignMainWindow();
		if (layer)
			layer->close();
		ZelWindowPlatform_removeMonitor(keyMonitor);
		ZelWindowPlatform_removeMonitor(scrollMonitor);
		keyMonitor = scrollMonitor = 0;
		// Monitors and handlers go before the window is destroyed, so that destroying it can't
		// call back into this object.
		ZelWindowPlatform_setHandlers(platform, {});
		ZelWindowPlatform_destroyWindow(platform);
		platform = nullptr;
	}
	if (completion)
		completion();
}

void ZelWindowTextInternal::appendLine(const std::string &line)
{
	bool appended;
	{
		std::lock_guard<std::mutex> lock(modelMutex);
		appended = model.appendLine(line.c_str());
	}
	if (!appended)
	{
		ZEL_LOG_WARNING("Attempting to write non-UTF-8 text to a console window.  Ignoring.");
		return;
	}
	// Redrawing waits until the lock is dropped, since draw takes the same mutex and std::mutex
	// can't be locked twice by one thread.
	redraw();
}

void ZelWindowTextInternal::clear(void)
{
	{
		std::lock_guard<std::mutex> lock(modelMutex);
		model.clear();
	}
	redraw();
}

void ZelWindowTextInternal::copyText(void)
{
	std::u16string selected;
	{
		std::lock_guard<std::mutex> lock(modelMutex);
		selected = model.selectedText();
	}
	// With nothing selected the clipboard keeps what it had.
	if (selected.empty())
		return;
	ZelText text = ZelText_make(zel::console::utf16ToUtf8(selected).c_str());
	ZelRetain(text);
	ZelClipboard_setText(text);
	ZelRelease(text);
}

void ZelWindowTextInternal::selectAllText(void)
{
	std::lock_guard<std::mutex> lock(modelMutex);
	// The selection covers the text as it is now; lines appended later stay outside it.
	model.selectAll();
}

// The menu items capture this window, so the menu must be given back before the window is deleted;
// close sees to that.
void ZelWindowTextInternal::becomeMainWindow(void)
{
	auto item = [](const char *title, const char *key, std::function<void()> action) {
		auto i = std::make_shared<ZelMenuItem>();
		i->title = title;
		i->keyEquivalent = key;
		i->keyEquivalentModifiers = ZelMenuModifier_Command;
		i->action = std::move(action);
		return i;
	};
	auto copy = item("Copy", "c", [this] { copyText(); });
	// Evaluated when the menu asks, and it takes modelMutex, so the menu must not be queried while
	// that lock is held.
	copy->isEnabled = [this] {
		std::lock_guard<std::mutex> lock(modelMutex);
		return model.hasSelection();
	};
	auto edit = std::make_shared<ZelMenuItem>();
	edit->title = "Edit";
	edit->submenu = std::make_shared<ZelMenu>();
	edit->submenu->items = {copy, item("Select All", "a", [this] { selectAllText(); }), item("Clear", "k", [this] { clear(); })};
	menus.install({edit});
}

void ZelWindowTextInternal::resignMainWindow(void)
{
	// close calls this whether or not the window had focus, so a restore can come with no install
	// before it.
	menus.restore();
}

void ZelWindowTextInternal::typeText(const std::u16string &characters)
{
	// Each callback loads its slot when it is called, so a trigger that disables the triggers
	// silences the reports still to come.
	auto fire = [](std::atomic<ZelWindowText_TypedTrigger> &slot) {
		return [&slot](const std::u16string &text) {
			if (ZelWindowText_TypedTrigger trigger = slot.load())
				trigger(ZelText_make(zel::console::utf16ToUtf8(text).c_str()));
		};
	};
	zel::console::ConsoleText::Typed typed{fire(typedCharacter), fire(typedWord), fire(typedLine)};
	// The triggers report from the text as it stood before the change, and
	// run outside the lock so that they may call back into the window.
	bool report = triggersEnabled.load();
	zel::console::ConsoleText before;
	{
		std::lock_guard<std::mutex> lock(modelMutex);
		if (report)
			before = model;
		// Passing no `typed` keeps this call silent. The reports come afterwards from the copy, by
		// which time the model already holds the new characters. Return after "abc" reports the
		// character "\n", then the word "abc", then the line "abc".
		if (!model.type(characters, nullptr))
			return;
	}
	if (report)
		before.shouldChangeText(before.getText().size(), 0, characters, &typed);
	redraw();
}

ZelPlatformEvent *ZelWindowTextInternal::keyDown(ZelPlatformEvent *event)
{
	// An event for another window is handed back unchanged. This window's own key events all end
	// in NULL, even those that type nothing.
	if (!platform || event->window != platform)
		return event;
	uint64_t modifiers = event->modifierFlags & ZelGraphicsWindow_KeyEquivalentModifierMask;
	// Command and Control combinations are tried as menu shortcuts and never typed, even when no
	// shortcut matches.
	if (modifiers & (ZelMenuModifier_Command | ZelMenuModifier_Control))
	{
		std::string key = ZelGraphicsWindow_keyEquivalentOf(*event);
		if (!key.empty())
			ZelApp_performKeyEquivalent(key, modifiers);
		return nullptr;
	}
	if (event->keyCode == deleteKeyCode || event->keyCode == forwardDeleteKeyCode)
		return nullptr;  // deleting is an edit inside the committed text: refused
	// Return is set to a newline by its key code, because the loop below drops control characters
	// other than tab.
	std::u16string characters;
	if (event->keyCode == returnKeyCode)
		characters = u"\n";
	else
		for (char32_t c : event->characters)
		{
			if (c < 0x20 && c != U'\t')
				continue;
			if (c == 0x7F || (c >= 0xF700 && c <= 0xF8FF))  // delete and the function keys' private codes
				continue;
			if (c >= 0x10000)
			{
				// The model counts UTF-16 units, so such a character becomes two: U+10FFFF gives
				// DBFF DFFF.
				c -= 0x10000;
				characters.push_back(char16_t(0xD800 + (c >> 10)));
				characters.push_back(char16_t(0xDC00 + (c & 0x3FF)));
			}
			else
				characters.push_back(char16_t(c));
		}
	// Typing an empty string would still scroll the view to the end, so keys that leave no
	// characters stop here.
	if (!characters.empty())
		typeText(characters);
	return nullptr;
}

ZelPlatformEvent *ZelWindowTextInternal::scrollWheel(ZelPlatformEvent *event)
{
	if (!platform || event->window != platform)
		return event;
	{
		// Three lines for each unit of wheel movement, rounded: a deltaY of 0.5 makes 1.5, which
		// rounds to 2, so the view moves up two lines.
		std::lock_guard<std::mutex> lock(modelMutex);
		// Content follows the wheel: a wheel moved up (positive) shows earlier lines.
		model.scrollBy(-long(std::lround(event->deltaY * 3)));
	}
	redraw();
	return nullptr;
}

// Records the size for draw. Until the first call both numbers are 0 and draw returns no surface.
void ZelWindowTextInternal::resized(void *user, uint32_t width, uint32_t height)
{
	auto *window = static_cast<ZelWindowTextInternal *>(user);
	window->pixelWidth = width;
	window->pixelHeight = height;
}

ZelIoSurfacePoolHandle ZelWindowTextInternal::draw(void *user)
{
	auto *window = static_cast<ZelWindowTextInternal *>(user);
	uint32_t width = window->pixelWidth, height = window->pixelHeight;
	// The surface pool takes 16-bit sizes, and a width of 65536 would wrap to 0 in the cast.
	if (width == 0 || height == 0 || width > 65535 || height > 65535)
		return nullptr;
	float scale = window->backingScale.load();
	if (window->lineHeightPixels <= 0)
	{
		ZelText probe = ZelText_make("Xg\nXg");
		ZelRetain(probe);
		ZelText one = ZelText_make("Xg");
		ZelRetain(one);
		// Subtracting the one-line height from the two-line height cancels any padding around the
		// text: 35 less 20 would leave 15 per line. The floor of 1 keeps the division below from
		// dividing by zero.
		ZelRectangle two = ZelImage_getTextRectangle(probe, true, scale, 1, 0, INFINITY, window->font);
		ZelRectangle single = ZelImage_getTextRectangle(one, true, scale, 1, 0, INFINITY, window->font);
		window->lineHeightPixels = std::max(1.0, double(two.size.y - single.size.y));
		ZelRelease(probe);
		ZelRelease(one);
	}
	double margin = marginPoints * scale;
	std::string visible;
	{
		std::lock_guard<std::mutex> lock(window->modelMutex);
		// With height 1200, margin 8 and lines of 28 pixels, 1184 / 28 floors to 42 lines. A
		// window too small for its margins still gets one line, and the negative result never
		// reaches size_t. Setting this for each frame also keeps a view at the end there after a
		// resize.
		window->model.setVisibleLineCount(size_t(std::max(1.0, std::floor((height - 2 * margin) / window->lineHeightPixels))));
		visible = window->model.getVisibleTextUtf8();
	}
	ZelImage image = nullptr;
	if (!visible.empty())
	{
		ZelText text = ZelText_make(visible.c_str());
		ZelRetain(text);
		// Wrapped at the content's width (scene units: the window is 2 wide).
		float wrap = float(2.0 * (width - 2 * margin) / scale / ZelGraphicsWindowDefaultWidth);
		// At scale 2, a width of 800 with 8-pixel margins leaves 784 pixels, or 392 points, which
		// are then converted to scene units.
		image = ZelImage_makeText(text, window->font, scale, 1, 0, wrap, nullptr);
		ZelRelease(text);
	}
	ZelIoSurfacePoolHandle surface = nullptr;
	// The lambda fills `surface` by reference and the result is used right after, so this call has
	// to finish before returning. Without a surface it leaves early, and the image is still
	// released below.
	ZelGlContext_perform([&](ZelGlContext context) {
		GLuint target = 0;
		surface = ZelIoSurfacePool_use(context, uint16_t(width), uint16_t(height), &target);
		if (!surface)
			return;
		// The context is used by other drawing too, so its framebuffer binding is saved here and
		// put back at the end.
		GLint previousFramebuffer = 0;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
		GLuint framebuffer = 0;
		glGenFramebuffers(1, &framebuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, ZelIoSurfacePool_textureTarget, target, 0);
		glViewport(0, 0, GLsizei(width), GLsizei(height));
		glClearColor(1, 1, 1, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		if (image)
		{
			// The text's image, pixel for pixel, at the top left inside the margin.
			double w = double(image->pixelsWide), h = double(image->pixelsHigh);
			// The projection puts y = 0 at the bottom, so the text hangs down from the top: with
			// height 1200 and margin 8, an image 100 high covers 1092 to 1192. Rounding keeps it
			// on whole pixels.
			double left = std::round(margin), top = std::round(height - margin);
			GLenum textureTarget = GLenum(image->glTextureTarget);
			// Rectangle textures are addressed in pixels, other targets from 0 to 1.
			double s = textureTarget == GL_TEXTURE_RECTANGLE ? w : 1, t = textureTarget == GL_TEXTURE_RECTANGLE ? h : 1;
			// Turns off any shader program, since the matrices and glBegin drawing below use the
			// fixed pipeline.
			glUseProgram(0);
			glMatrixMode(GL_PROJECTION);
			glPushMatrix();
			glLoadIdentity();
			glOrtho(0, width, 0, height, -1, 1);
			glMatrixMode(GL_MODELVIEW);
			glPushMatrix();
			glLoadIdentity();
			glEnable(textureTarget);
			glBindTexture(textureTarget, ZelImage_getTexture(image));
			glColor4f(1, 1, 1, 1);
			glBegin(GL_QUADS);
			glTexCoord2d(0, 0);
			glVertex2d(left, top - h);
			glTexCoord2d(s, 0);
			glVertex2d(left + w, top - h);
			glTexCoord2d(s, t);
			glVertex2d(left + w, top);
			glTexCoord2d(0, t);
			glVertex2d(left, top);
			glEnd();
			glBindTexture(textureTarget, 0);
			glDisable(textureTarget);
			glPopMatrix();
			// Both matrix stacks are popped so that other drawing finds its transforms unchanged.
			glMatrixMode(GL_PROJECTION);
			glPopMatrix();
			glMatrixMode(GL_MODELVIEW);
		}
		glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
		glDeleteFramebuffers(1, &framebuffer);
		// Issued after the last drawing command so that the fence covers the whole frame.
		ZelIoSurfacePool_fence(surface);
	});
	if (image)
		ZelRelease(image);
	return surface;
}

// A cast from void * is right only for a pointer that was stored as a ZelWindowTextInternal, as
// ZelWindowText_make returns it; one to the base class must not be passed.
ZelWindowTextInternal *windowOf(ZelWindowText window)
{
	return static_cast<ZelWindowTextInternal *>(window);
}

}  // namespace

// The composition state belongs to the calling thread, so a copy is installed on the main thread
// while the window is made and removed again before control returns. The copy is freed here, also
// when no window could be made.
ZelWindowText ZelWindowText_make(void)
{
	CompositionState *state = zelCopyCompositionStateFromThreadLocalStorage();
	ZelWindowTextInternal *window = nullptr;
	ZelApp_executeOnMainThread([&] {
		if (state)
			zelAddCompositionStateToThreadLocalStorage(state);
		ZelApp_init(true);
		window = ZelWindowTextInternal::make();
		if (window)
		{
			ZelWindowPlatform_focus(window->getPlatformWindow());
			window->fade(1, nullptr);
		}
		if (state)
			zelRemoveCompositionStateFromThreadLocalStorage();
	});
	free(state);
	if (!window)
	{
		ZEL_LOG_ERROR("Couldn't make a console window: no window system.");
		return nullptr;
	}
	ZelRegisterF(window, ZelWindowText_destroy, "ZelWindow", 66, "ZelWindowText_make", "window");
	return window;
}

void ZelWindowText_destroy(void *window)
{
	// Deleting can close the platform window and restore menus, which is main-thread work.
	ZelApp_executeOnMainThread([window] { delete windowOf(window); });
}

void ZelWindowText_enableTriggers(ZelWindowText window, ZelWindowText_TypedTrigger typedLine, ZelWindowText_TypedTrigger typedWord,
	ZelWindowText_TypedTrigger typedCharacter)
{
	ZelApp_executeOnMainThread([=] { windowOf(window)->enableTriggers(typedLine, typedWord, typedCharacter); });
}

void ZelWindowText_disableTriggers(ZelWindowText window)
{
	ZelApp_executeOnMainThread([=] { windowOf(window)->disableTriggers(); });
}

void ZelWindowText_appendLine(ZelWindowText window, const char *text)
{
	// The work runs after this call returns, so it needs its own copy of the caller's text and a
	// reference that keeps the window until the line is in.
	std::string copy = text ? text : "";
	ZelRetain(window);
	ZelDispatch_async(ZelDispatch_getMainQueue(), [window, copy] {
		windowOf(window)->appendLine(copy);
		ZelRelease(window);
	});
}

void ZelWindowText_clear(ZelWindowText window)
{
	ZelApp_executeOnMainThread([=] { windowOf(window)->clear(); });
}

void ZelWindowText_close(ZelWindowText window)
{
	// Keeps the window through the fade, even if the caller gives up its own reference meanwhile.
	ZelRetain(window);
	ZelApp_executeOnMainThread([=] {
		ZelWindowTextInternal *w = windowOf(window);
		auto finish = [window] {
			windowOf(window)->close(nullptr);
			// Comes last, because it may release the final reference and delete the window.
			ZelRelease(window);
		};
		ZelPlatformWindow platform = w->getPlatformWindow();
		// A window that is already closed or is full screen skips the fade and finishes at once.
		if (!platform || ZelWindowPlatform_getState(platform).fullScreen)
			finish();
		else
			w->fade(0, finish);
	});
}

std::string zel::console::getText(ZelWindowText window)
{
	std::lock_guard<std::mutex> lock(windowOf(window)->modelMutex);
	return windowOf(window)->model.getTextUtf8();
}

std::string zel::console::getVisibleText(ZelWindowText window)
{
	std::lock_guard<std::mutex> lock(windowOf(window)->modelMutex);
	return windowOf(window)->model.getVisibleTextUtf8();
}

bool zel::console::isScrolledToEnd(ZelWindowText window)
{
	// The lock matters for the scroll position as well as the text, because draw can move the view
	// when it sets the visible line count.
	std::lock_guard<std::mutex> lock(windowOf(window)->modelMutex);
	return windowOf(window)->model.isScrolledToEnd();
}

void zel::console::scrollBy(ZelWindowText window, long lines)
{
	std::lock_guard<std::mutex> lock(windowOf(window)->modelMutex);
	// Asks for no redraw, unlike scrollWheel; the new position appears with the next frame drawn.
	windowOf(window)->model.scrollBy(lines);
}

void zel::console::select(ZelWindowText window, size_t start, size_t length)
{
	std::lock_guard<std::mutex> lock(windowOf(window)->modelMutex);
	windowOf(window)->model.select(start, length);
}

void *zel::console::getPlatformWindow(ZelWindowText window)
{
	// NULL once the window has been closed.
	return windowOf(window)->getPlatformWindow();
}

unsigned long long zel::console::getFramesDrawn(ZelWindowText window)
{
	return windowOf(window)->layer ? windowOf(window)->layer->getFramesDrawn() : 0;
}
