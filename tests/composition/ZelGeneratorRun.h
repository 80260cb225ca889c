#pragma once
// Running the composition generator from a test: on the committed files, or
// on copies in a temporary folder (a description, its continuations and the
// class folders) that a test may change first. The folder and everything in
// it go when the workspace does.
//
// Needs QOBA_PYTHON, QOBA_COMPOSITION_GENERATOR, QOBA_NODE_CLASSES,
// QOBA_TEST_CLASSES and QOBA_TYPES_DIR (tests/composition/CMakeLists.txt).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zel::test
{

inline std::string readFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

inline void writeFile(const std::string &path, const std::string &text)
{
	std::ofstream(path, std::ios::binary) << text;
}

struct GeneratorRun
{
	int status = -1;
	/// stdout and stderr together.
	std::string output;
};

/// Runs the generator with `arguments` (the description, then options).
inline GeneratorRun runGenerator(const std::string &arguments)
{
	std::string command = std::string(QOBA_PYTHON) + " -B " + QOBA_COMPOSITION_GENERATOR + " " + arguments + " 2>&1";
	GeneratorRun result;
	FILE *pipe = popen(command.c_str(), "r");
	if (!pipe)
		return result;
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
		result.output.append(buffer, n);
	int status = pclose(pipe);
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return result;
}

/// The class, type and header folders every composition of the project is read with.
inline std::string projectFolders()
{
	return std::string(" --classes ") + QOBA_NODE_CLASSES + " --classes " + QOBA_TEST_CLASSES + " --types-dir " + QOBA_TYPES_DIR;
}

/// The 1-based line of the first occurrence of `fragment` in `text`, or -1.
inline int lineOf(const std::string &text, const std::string &fragment)
{
	size_t at = text.find(fragment);
	if (at == std::string::npos)
		return -1;
	return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

/// The 1-based line of the first line of `text` that starts with `prefix`, or 0.
inline int lineStarting(const std::string &text, const std::string &prefix)
{
	std::istringstream in(text);
	std::string line;
	for (int number = 1; std::getline(in, line); ++number)
		if (line.rfind(prefix, 0) == 0)
			return number;
	return 0;
}

/// Copies of a description, its continuations and the class folders in a
/// fresh temporary folder, removed with everything in it at the end.
class GeneratorWorkspace
{
public:
	/// `files`: the description first, then its continuations (copied under their own names).
	explicit GeneratorWorkspace(const std::vector<std::string> &files)
	{
		char pattern[] = "/tmp/qoba-generator-XXXXXX";
		const char *made = mkdtemp(pattern);
		folder = made ? made : "";
		if (folder.empty())
			return;
		namespace fs = std::filesystem;
		fs::copy(QOBA_NODE_CLASSES, folder + "/node", fs::copy_options::recursive);
		fs::copy(QOBA_TEST_CLASSES, folder + "/classes", fs::copy_options::recursive);
		for (const std::string &file : files)
		{
			std::string copy = folder + "/" + fs::path(file).filename().string();
			fs::copy_file(file, copy);
			copies.push_back(copy);
		}
	}
	~GeneratorWorkspace()
	{
		if (!folder.empty())
			std::filesystem::remove_all(folder);
	}
	GeneratorWorkspace(const GeneratorWorkspace &) = delete;
	GeneratorWorkspace &operator=(const GeneratorWorkspace &) = delete;

	/// The copy of a file: a description or continuation by name, or a class's signature
	/// ("node/<family>/<class>.signature", "classes/<class>.signature").
	std::string path(const std::string &name) const { return folder + "/" + name; }

	/// Replaces the first `find` in the copy `name` by `replace`; false when it is not there.
	bool change(const std::string &name, const std::string &find, const std::string &replace)
	{
		std::string text = readFile(path(name));
		size_t at = text.find(find);
		if (at == std::string::npos)
			return false;
		writeFile(path(name), text.replace(at, find.size(), replace));
		return true;
	}

	/// Runs the generator with `options` on the copies.
	GeneratorRun run(const std::string &options = "--check") const
	{
		std::string arguments = copies.empty() ? std::string() : copies[0];
		for (size_t i = 1; i < copies.size(); ++i)
			arguments += " --with " + copies[i];
		arguments += " --classes " + folder + "/node --classes " + folder + "/classes --types-dir " + QOBA_TYPES_DIR;
		return runGenerator(arguments + " " + options);
	}

	std::string folder;

private:
	std::vector<std::string> copies;
};

}
