#pragma once
// Movies made at test time with the ffmpeg command, in a temporary folder that
// lives as long as the test program. Each movie is made on first use.
//
// Picture: frame N is grey 16 + step·N (limited-range luma; the step is 7 for
// movies up to 1 s, 3 for longer ones) with a white band over its top 4 rows,
// so a frame names itself and shows which way is up.
// Sound: the left channel is a 440 Hz sine, the right a constant 0.5.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestMovies
{
public:
	/// The path of the movie `name`, made with the ffmpeg arguments `arguments`
	/// (inputs and options; the output path is appended). Empty on failure.
	static std::string make(const std::string &name, const std::string &arguments)
	{
		static std::mutex mutex;
		static std::map<std::string, std::string> made;
		std::lock_guard<std::mutex> lock(mutex);
		auto found = made.find(name);
		if (found != made.end())
			return found->second;
		std::string path = folder() + "/" + name;
		std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " '" + path + "'";
		if (std::system(command.c_str()) != 0)
		{
			ADD_FAILURE() << "couldn't make " << name << " with: " << command;
			return "";
		}
		made[name] = path;
		return path;
	}

	/// The lavfi input of the grey-coded picture: `size` (such as "64x48"), 30 fps, `seconds` long.
	static std::string picture(const std::string &size, double seconds)
	{
		return "-f lavfi -i \"color=black:s=" + size + ":r=30:d=" + std::to_string(seconds)
			+ ",geq=lum='if(lt(Y,4),235,16+" + std::to_string(greyStep(seconds)) + "*N)':cb=128:cr=128\"";
	}

	/// The luma step between frames of a picture `seconds` long.
	static int greyStep(double seconds) { return seconds <= 1 ? 7 : 3; }

	/// The lavfi input of the tone: 44.1 kHz stereo, `seconds` long.
	static std::string tone(double seconds)
	{
		return "-f lavfi -i \"aevalsrc=exprs='sin(2*PI*440*t)|0.5':s=44100:d=" + std::to_string(seconds) + "\"";
	}

	/// A file of `bytes` bytes copied from the start of `source` (all of it when longer).
	static std::string truncated(const std::string &name, const std::string &source, long bytes)
	{
		std::string path = folder() + "/" + name;
		FILE *in = fopen(source.c_str(), "rb"), *out = fopen(path.c_str(), "wb");
		for (long i = 0; in && out && i < bytes; ++i)
		{
			int c = fgetc(in);
			if (c == EOF)
				break;
			fputc(c, out);
		}
		if (in)
			fclose(in);
		if (out)
			fclose(out);
		return path;
	}

	/// A copy of `source` whose bytes from `from` to `to` are overwritten with 0xFF.
	static std::string damaged(const std::string &name, const std::string &source, long from, long to)
	{
		std::string path = truncated(name, source, 1L << 40);
		FILE *file = fopen(path.c_str(), "r+b");
		if (file && fseek(file, from, SEEK_SET) == 0)
			for (long i = from; i < to; ++i)
				fputc(0xFF, file);
		if (file)
			fclose(file);
		return path;
	}

	/// The bytes of the file at `path` (none when it can't be read), to read a movie from memory.
	static std::shared_ptr<const std::vector<uint8_t>> bytesOf(const std::string &path)
	{
		std::ifstream in(path, std::ios::binary);
		return std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	/// A file of the files at `parts` one after another (elementary streams
	/// joined into one whose form changes on the way, say).
	static std::string joined(const std::string &name, const std::vector<std::string> &parts)
	{
		std::string path = folder() + "/" + name;
		std::ofstream out(path, std::ios::binary);
		for (const std::string &part : parts)
		{
			std::ifstream in(part, std::ios::binary);
			out << in.rdbuf();
		}
		return path;
	}

	/// A file holding `text`.
	static std::string written(const std::string &name, const std::string &text)
	{
		std::string path = folder() + "/" + name;
		FILE *out = fopen(path.c_str(), "wb");
		if (out)
		{
			fwrite(text.data(), 1, text.size(), out);
			fclose(out);
		}
		return path;
	}

	/// A FIFO named `name` (a movie's name, say), which no one writes.
	static std::string fifo(const std::string &name)
	{
		std::string path = folder() + "/" + name;
		unlink(path.c_str());
		EXPECT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
		return path;
	}

	/// Whether `open` (of the FIFO at `path`) returns within `seconds` on a
	/// thread of its own. When it doesn't, a writer opens the FIFO and closes
	/// it again, so that the blocked opening returns and the thread ends.
	static bool returnsWithoutAWriter(const std::string &path, const std::function<void()> &open, double seconds = 5)
	{
		std::promise<void> done;
		std::future<void> finished = done.get_future();
		std::thread opening([&] {
			open();
			done.set_value();
		});
		bool returned = finished.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
		while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
		{
			int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
			if (writer >= 0)
				close(writer);
		}
		opening.join();
		return returned;
	}

	static std::string folder()
	{
		static std::string path = [] {
			char pattern[] = "/tmp/qoba-movies-XXXXXX";
			std::string made = mkdtemp(pattern) ? pattern : "/tmp";
			static std::string removal = "rm -rf '" + made + "'";
			atexit([] { (void)std::system(removal.c_str()); });
			return made;
		}();
		return path;
	}
};
