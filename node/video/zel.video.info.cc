#include "ZelNodeClass.h"
#include "ZelVideoEntries.h"

#include "ZelModuleLog.h"
#include "ZelMovieReader.h"
#include "ZelUrl.h"

#include <cmath>

ZEL_CLASS_DETAILS(zel_video_info, "Get Movie Info", "2.0.2",
				  ",\"dependencies\":[\"ZelVideo\",\"ZelUrl\"],\"node\":{\"exampleCompositions\":[]}")

namespace
{
/// The duration the movie states, read without loading it, when the platform
/// movie reader plays it as it is (a video track, and sound it can decode: a
/// player would then take the duration from the same place); NAN otherwise,
/// and a player decides.
double statedDuration(ZelText url)
{
	ZelText path = ZelUrl_normalize(url, 0);
	ZelRetain(path);
	ZelMovieAsset asset = ZelMovieAsset_open(path, nullptr);
	ZelRelease(path);
	if (!asset)
		return NAN;
	const ZelMovieAssetInfo &info = ZelMovieAsset_getInfo(asset);
	bool plays = !info.videoTracks.empty();
	for (const ZelMovieAudioTrackInfo &track : info.audioTracks)
		plays = plays && track.decodable && track.channelCount > 0;
	double duration = plays ? info.duration : NAN;
	ZelMovieAsset_release(asset);
	return duration;
}
}

// Reads the movie's duration. A movie the platform reader plays as it is
// gives the duration it states, without being loaded; any other is opened in
// a player (waiting at most 10 s for it to be ready), which the last release
// destroys. An empty url leaves the output as it was; a movie that does not
// open gives 0 (never the previous movie's duration) and is logged by name once.
extern "C" void zel_video_info__nodeEvent(ZelText url, ZelReal *duration)
{
	if (ZelText_length(url) == 0)
		return;
	double stated = statedDuration(url);
	if (std::isfinite(stated))
	{
		zel::node::video::openedMovie(url);
		*duration = zel::node::video::finiteSeconds(stated);
		return;
	}
	ZelVideo player = ZelVideo_make(url, ZelVideoOptimization_Auto);
	if (!player)
	{
		zel::node::video::logUnopenedMovie(url, ZEL_FILE_STEM, __func__);
		*duration = 0;
		return;
	}
	zel::node::video::openedMovie(url);
	ZelRetain(player);
	*duration = zel::node::video::finiteSeconds(ZelVideo_getDuration(player));
	ZelRelease(player);
}
