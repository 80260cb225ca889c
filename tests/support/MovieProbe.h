#pragma once
// What a movie file holds, asked of ffprobe and ffmpeg (the libraries' own
// command-line tools): the first video stream's codec, size, time base and
// frame timestamps, and a decoded frame's RGB pixels.

#include <json-c/json.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct MovieProbe
{
	bool ok = false;
	std::string codec;
	std::string pixelFormat;
	int width = 0, height = 0;
	std::string timeBase;
	std::vector<int64_t> timestamps;  ///< per decoded frame, in the stream's time base

	static std::string run(const std::string &command)
	{
		std::string output;
		FILE *pipe = popen(command.c_str(), "r");
		if (!pipe)
			return output;
		char buffer[65536];
		size_t n;
		while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
			output.append(buffer, n);
		pclose(pipe);
		return output;
	}

	static MovieProbe of(const std::string &path)
	{
		MovieProbe probe;
		std::string json = run("ffprobe -v error -select_streams v:0 -show_entries "
			"stream=codec_name,pix_fmt,width,height,time_base:frame=pts -of json '" + path + "'");
		json_object *root = json_tokener_parse(json.c_str());
		if (!root)
			return probe;
		json_object *streams = nullptr, *frames = nullptr;
		if (json_object_object_get_ex(root, "streams", &streams) && json_object_array_length(streams) > 0)
		{
			json_object *stream = json_object_array_get_idx(streams, 0), *value = nullptr;
			if (json_object_object_get_ex(stream, "codec_name", &value))
				probe.codec = json_object_get_string(value);
			if (json_object_object_get_ex(stream, "pix_fmt", &value))
				probe.pixelFormat = json_object_get_string(value);
			if (json_object_object_get_ex(stream, "width", &value))
				probe.width = json_object_get_int(value);
			if (json_object_object_get_ex(stream, "height", &value))
				probe.height = json_object_get_int(value);
			if (json_object_object_get_ex(stream, "time_base", &value))
				probe.timeBase = json_object_get_string(value);
			probe.ok = true;
		}
		if (json_object_object_get_ex(root, "frames", &frames))
			for (size_t i = 0; i < json_object_array_length(frames); ++i)
			{
				json_object *pts = nullptr;
				if (json_object_object_get_ex(json_object_array_get_idx(frames, i), "pts", &pts))
					probe.timestamps.push_back(json_object_get_int64(pts));
			}
		json_object_put(root);
		return probe;
	}

	/// The RGB pixels (3 bytes each, top row first) of decoded frame `index`; empty on failure.
	static std::vector<uint8_t> frameRgb(const std::string &path, int index)
	{
		std::string bytes = run("ffmpeg -nostdin -v error -i '" + path + "' -vf 'select=eq(n\\," + std::to_string(index)
			+ ")' -vsync 0 -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
		return std::vector<uint8_t>(bytes.begin(), bytes.end());
	}
};
