#pragma once
/**
 * Displays as the window system reports them: their arrangement, modes,
 * identification data (EDID) and changes.
 *
 * A Source lists the online displays and reports reconfiguration. Two
 * implementations: the X11 one (XRandR on connections of its own, never the
 * window library's) and the null one, whose display list a test or a
 * headless run sets. The process's source is chosen once, on first use: X11
 * when a display can be opened, otherwise the null source with no displays;
 * start-up code or a test may install another with setSource.
 *
 * Geometry is in X11 root coordinates: top-left origin, y down, pixels
 * (points and pixels are the same at backing scale 1).
 *
 * Threads: every function and method may be called from any thread; a
 * source serialises its own work. The change handler runs on a thread of the
 * source's, never while the source holds a lock that its other methods take;
 * it may list displays but must not call watch or unwatch (logged, ignored).
 *
 * Failure: a display list that cannot be read makes getDisplays return false
 * with an empty list, after one log line. No X display at all is not an
 * error: the null source is used.
 */

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zel::screen
{

/// One online display.
struct Display
{
	uint32_t id = 0;              ///< stable while connected (the RandR output); 0 for a screen without RandR outputs
	std::string connector;        ///< the output's name ("HDMI-1"); empty when unknown
	int32_t x = 0, y = 0;         ///< top-left corner, root coordinates
	int32_t width = 0, height = 0; ///< size in points
	int32_t pixelWidth = 0;       ///< width of the current mode in pixels
	int32_t pixelHeight = 0;      ///< height of the current mode in pixels
	int32_t millimetreWidth = 0, millimetreHeight = 0; ///< physical size; 0 unknown
	double refreshRate = 0;       ///< Hz; 0 unknown
	double rotation = 0;          ///< degrees
	bool isPrimary = false;
	bool isMirrored = false;      ///< shows the same picture as another display
	uint32_t vendor = 0, model = 0, serial = 0; ///< identification without an EDID (0 when unknown)
	std::vector<uint8_t> edid;    ///< the EDID bytes as reported, possibly empty, short or damaged
};

/// What changed in a reconfiguration notice; a notice may carry several.
enum ChangeFlag : uint32_t
{
	ChangeFlag_Moved = 0x2,
	ChangeFlag_SetMain = 0x4,
	ChangeFlag_SetMode = 0x8,
	ChangeFlag_Added = 0x10,
	ChangeFlag_Removed = 0x20,
	ChangeFlag_Enabled = 0x100,
	ChangeFlag_Disabled = 0x200,
	ChangeFlag_Mirrored = 0x400,
	ChangeFlag_Unmirrored = 0x800,
	ChangeFlag_DesktopShapeChanged = 0x1000,
};

/// Called once per notice: the display it concerns and its flags.
using ChangeHandler = std::function<void(uint32_t displayId, uint32_t flags)>;

class Source
{
public:
	virtual ~Source() = default;
	/// The online displays, primary first, then in the system's order. False
	/// (with an empty list) when they cannot be read.
	virtual bool getDisplays(std::vector<Display> &displays) = 0;
	/// Starts reporting changes to `handler`, replacing a handler given before.
	virtual void watch(ChangeHandler handler) = 0;
	/// Stops reporting; when it returns, the handler is not running and will not run again.
	virtual void unwatch() = 0;
};

/// The null source: no window system; its displays are what the owner sets.
class NullSource : public Source
{
public:
	explicit NullSource(std::vector<Display> displays = {});
	bool getDisplays(std::vector<Display> &displays) override;
	void watch(ChangeHandler handler) override;
	void unwatch() override;

	void setDisplays(std::vector<Display> displays);
	/// While failing, getDisplays reports failure.
	void setFailing(bool failing);
	/// Delivers a notice to the watching handler, on the calling thread; nothing while not watched.
	void notify(uint32_t displayId, uint32_t flags);

private:
	std::mutex callMutex; ///< held while the handler runs, so unwatch waits for it
	std::mutex mutex;
	std::vector<Display> displays;
	bool failing = false;
	ChangeHandler handler;
};

/// The X11 source on connections of its own to `displayName` (NULL: $DISPLAY);
/// NULL when no connection can be opened.
std::unique_ptr<Source> makeX11Source(const char *displayName = nullptr);

/// The process's source (chosen on first use, see above).
std::shared_ptr<Source> currentSource();
/// Installs `source` as the process's source (NULL: choose again on next use); returns the previous one.
std::shared_ptr<Source> setSource(std::shared_ptr<Source> source);

}
