#pragma once
// Pins the time zone and the user locale for the time tests.

#include "ZelHeap.h"
#include "ZelLocale.h"
#include "ZelText.h"
#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

/// Sets TZ (and tzset) for the test and restores the previous zone afterwards;
/// pins the user locale to en_US unless a test pins another.
class PinnedTimeZone : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const char *previous = getenv("TZ");
		hadZone = previous != nullptr;
		if (previous)
			savedZone = previous;
		pinZone("UTC");
		locale = std::make_unique<zel::locale::ScopedUserLocale>("en_US");
	}

	void TearDown() override
	{
		locale.reset();
		if (hadZone)
			setenv("TZ", savedZone.c_str(), 1);
		else
			unsetenv("TZ");
		tzset();
	}

	static void pinZone(const char *zone)
	{
		setenv("TZ", zone, 1);
		tzset();
	}

	void pinLocale(const char *identifier)
	{
		locale.reset();
		locale = std::make_unique<zel::locale::ScopedUserLocale>(identifier);
	}

private:
	bool hadZone = false;
	std::string savedZone;
	std::unique_ptr<zel::locale::ScopedUserLocale> locale;
};

