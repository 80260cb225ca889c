/*
 * Checks how log lines are labelled, filtered and timed. Most tests open a LogCapture, log through
 * the macros, then compare the fields of the captured records. The debug switch outlives a single
 * test, so the test that flips it puts it back. Names from ZelLog_makeModuleName are freed by the
 * caller; the one from ZelLog_moduleName is not.
 */
#include "ZelLog.h"
#include "ZelModuleLog.h"

#include "LogCapture.h"
#include "ZelChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

TEST(ZelLogTest, ModuleNameFollowsTheImageFileName)
{
	struct Case
	{
		const char *path;
		const char *name;
	};
	// Only the last extension goes, so "libtool.1.2" gives "tool.1"; a leading "lib" is cut even
	// from a plain word, so "library" gives "rary".
	const Case cases[] = {
		{"/Library/Frameworks/libExample.dylib", "Example"},
		{"Tool", "Tool"},
		{"/usr/local/bin/Tool", "Tool"},
		{"libtool.1.2", "tool.1"},
		{"library", "rary"},
		{".hidden", ""},
		{"lib", ""},
		{"./qoba", "qoba"},
		{"/opt/app/libZelHeap.so", "ZelHeap"},
	};
	for (const Case &c : cases)
	{
		char *name = ZelLog_makeModuleName(c.path);
		ASSERT_NE(nullptr, name) << c.path;
		EXPECT_STREQ(c.name, name) << c.path;
		free(name);
	}
	EXPECT_EQ(nullptr, ZelLog_makeModuleName(nullptr));
}

TEST(ZelLogTest, ModulesOfTheExecutableLogUnderItsName)
{
	std::string path = zel::test::selfPath();
	ASSERT_FALSE(path.empty());
	char *expected = ZelLog_makeModuleName(path.c_str());
	ASSERT_NE(nullptr, ZelLog_moduleName());
	EXPECT_STREQ(expected, ZelLog_moduleName());
	free(expected);
}

TEST(ZelLogTest, ErrorAndWarningLinesCarryWhereTheyCameFrom)
{
	LogCapture log;
	ZEL_LOG_ERROR("Couldn't open %s.", "a file");
	// Must stay directly below the ZEL_LOG_ERROR call, since the subtraction counts back exactly
	// one line.
	int errorLine = __LINE__ - 1;
	ZEL_LOG_WARNING("Only %d left.", 3);
	auto lines = log.lines();
	ASSERT_EQ(2u, lines.size());

	EXPECT_EQ(ZelLog_moduleName(), lines[0].moduleName);
	EXPECT_EQ("ZelLogTest", lines[0].file);
	EXPECT_EQ(unsigned(errorLine), lines[0].line);
	// TEST puts its body in a method named TestBody.
	EXPECT_NE(std::string::npos, lines[0].function.find("TestBody"));
	EXPECT_EQ("Error: Couldn't open a file.", lines[0].message);
	EXPECT_EQ("Warning: Only 3 left.", lines[1].message);
}

TEST(ZelLogTest, DebugLinesOnlyWhileDebugIsOn)
{
	bool was = ZelIsDebugEnabled();
	LogCapture log;
	ZelSetDebugEnabled(false);
	ZEL_LOG_DEBUG("hidden %d", 1);
	EXPECT_TRUE(log.lines().empty());
	ZelSetDebugEnabled(true);
	EXPECT_TRUE(ZelIsDebugEnabled());
	ZEL_LOG_DEBUG("shown %d", 2);
	// Restored before the ASSERT, which returns from the test when it fails.
	ZelSetDebugEnabled(was);
	ASSERT_EQ(1u, log.lines().size());
	EXPECT_EQ("shown 2", log.lines()[0].message);
}

TEST(ZelLogTest, LongMessagesAreWrittenWhole)
{
	LogCapture log;
	std::string longText(10000, 'x');
	ZEL_LOG("%s", longText.c_str());
	ASSERT_EQ(1u, log.lines().size());
	EXPECT_EQ(longText, log.lines()[0].message);
}

TEST(ZelLogTest, TimesAreMonotonicSeconds)
{
	double a = ZelLogGetTime();
	double elapsedA = ZelLogGetElapsedTime();
	usleep(2000);
	double b = ZelLogGetTime();
	double elapsedB = ZelLogGetElapsedTime();
	// Only a lower bound: 2000 microseconds are 0.002 s, and a busy machine may sleep longer.
	EXPECT_GE(b - a, 0.002);
	EXPECT_GE(elapsedB - elapsedA, 0.002);
	EXPECT_GE(elapsedA, 0.0);
}

}
