#pragma once
// Helpers for the URL tests: registered texts as strings, and a scratch folder
// with HOME and the working directory under the test's control.

#include "ZelHeap.h"
#include "ZelText.h"
#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>


/// A fresh folder under the system's temporary folder, removed afterwards;
/// HOME and the working directory are put back when the test ends.
class ScratchFolderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/qoba-url-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		char *resolved = realpath(pattern, nullptr);
		root = resolved;
		free(resolved);
		char cwd[PATH_MAX];
		ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
		savedWorkingDirectory = cwd;
		if (const char *home = getenv("HOME"))
		{
			hadHome = true;
			savedHome = home;
		}
	}
	void TearDown() override
	{
		EXPECT_EQ(chdir(savedWorkingDirectory.c_str()), 0);
		if (hadHome)
			setenv("HOME", savedHome.c_str(), 1);
		else
			unsetenv("HOME");
		std::error_code ignored;
		std::filesystem::remove_all(root, ignored);
	}

	/// Creates a file under the scratch folder (and its folders) holding `contents`.
	std::string makeFile(const std::string &relativePath, const std::string &contents = "x")
	{
		std::filesystem::path path = std::filesystem::path(root) / relativePath;
		std::filesystem::create_directories(path.parent_path());
		FILE *file = fopen(path.c_str(), "wb");
		EXPECT_NE(file, nullptr);
		if (file)
		{
			fwrite(contents.data(), 1, contents.size(), file);
			fclose(file);
		}
		return path.string();
	}

	std::string root;

private:
	std::string savedWorkingDirectory;
	std::string savedHome;
	bool hadHome = false;
};
