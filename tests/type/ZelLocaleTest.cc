// The locale service: choosing the user locale, the thread locale during a
// block, serial blocks per service, and nested calls without deadlock.

#include "ZelLocale.h"
#include "ZelText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <langinfo.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

/// Sets environment variables for a scope and restores them.
class ScopedEnvironment
{
public:
	// A null value unsets the variable, while "" sets it to an empty text. The locale rules have
	// to cope with both, so the two are kept apart.
	explicit ScopedEnvironment(std::initializer_list<std::pair<const char *, const char *>> values)
	{
		for (auto &[name, value] : values)
		{
			const char *old = getenv(name);
			// The old value is copied, because the pointer from getenv may no longer be valid
			// after setenv or unsetenv. The names are kept as bare pointers and must outlive this
			// object, as string literals do.
			saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
			if (value)
				setenv(name, value, 1);
			else
				unsetenv(name);
		}
	}
	~ScopedEnvironment()
	{
		for (auto &[name, value] : saved)
			if (value)
				setenv(name, value->c_str(), 1);
			else
				unsetenv(name);
	}

private:
	std::vector<std::pair<const char *, std::optional<std::string>>> saved;
};

TEST(ZelLocaleTest, UserLocaleComesFromTheEnvironment)
{
	// LC_ALL goes before LC_CTYPE, and that before LANG. An empty value counts as unset, so ""
	// with de_DE.UTF-8 gives de_DE. "C" and "POSIX" do count as set: they end the search and give
	// en_US, even with de_DE.UTF-8 behind them. Whatever follows the dot is cut off, so
	// fr_CA.UTF-8@euro becomes fr_CA.
	struct Case
	{
		const char *lcAll;
		const char *lcCtype;
		const char *lang;
		std::string expected;
	} cases[] = {
		{nullptr, nullptr, nullptr, "en_US"},
		{"C", "de_DE.UTF-8", nullptr, "en_US"},
		{"POSIX", nullptr, nullptr, "en_US"},
		{"", "de_DE.UTF-8", "fr_FR", "de_DE"},
		{nullptr, nullptr, "fr_CA.UTF-8@euro", "fr_CA"},
		{"it_IT", "de_DE", "fr_FR", "it_IT"},
		{nullptr, "", "C.UTF-8", "en_US"},
	};
	for (const Case &c : cases)
	{
		ScopedEnvironment environment({{"LC_ALL", c.lcAll}, {"LC_CTYPE", c.lcCtype}, {"LANG", c.lang}});
		EXPECT_EQ(zel::locale::userLocaleIdentifierFromEnvironment(), c.expected);
	}
}

TEST(ZelLocaleTest, TestsOverrideTheUserLocale)
{
	{
		zel::locale::ScopedUserLocale german("de_DE");
		EXPECT_EQ(zel::locale::userLocaleIdentifier(), "de_DE");
		EXPECT_STREQ(zel::locale::userIcuLocale().getLanguage(), "de");
		{
			// When this inner override ends, the outer de_DE must come back, not the locale of the
			// environment. POSIX maps to en_US here just as it does when read from a variable.
			zel::locale::ScopedUserLocale posix("POSIX");
			EXPECT_EQ(zel::locale::userLocaleIdentifier(), "en_US");
		}
		EXPECT_EQ(zel::locale::userLocaleIdentifier(), "de_DE");
		std::string seen;
		zel::locale::performWithUserLocale([&](const zel::locale::Locale &locale) { seen = locale.identifier; });
		EXPECT_EQ(seen, "de_DE");
	}
	{
		ScopedEnvironment environment({{"LC_ALL", "sv_SE.UTF-8"}});
		zel::locale::setUserLocaleOverride(nullptr); // back to the environment, read again
		EXPECT_EQ(zel::locale::userLocaleIdentifier(), "sv_SE");
	}
	// Runs after LC_ALL has been restored, so sv_SE doesn't carry over into later tests.
	zel::locale::setUserLocaleOverride(nullptr);
}

TEST(ZelLocaleTest, BlocksRunWithTheLocaleInstalledAndRestoreTheThread)
{
	// uselocale with a zero argument only reports the thread's locale and changes nothing.
	locale_t before = uselocale(static_cast<locale_t>(0));
	locale_t received = static_cast<locale_t>(0);
	std::string codeset;
	ZelText_performWithUTF8Locale([&](locale_t locale)
	{
		received = locale;
		EXPECT_EQ(uselocale(static_cast<locale_t>(0)), locale);
		// nl_langinfo answers from the locale in force on the thread, so this shows that the
		// locale was really installed and not merely passed in.
		codeset = nl_langinfo(CODESET);
	});
	EXPECT_NE(received, static_cast<locale_t>(0)) << "the UTF-8 locale is never absent";
	EXPECT_EQ(codeset, "UTF-8");
	EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);
	EXPECT_EQ(std::string(setlocale(LC_NUMERIC, nullptr)), "C") << "the process locale stays C";

	// A locale this machine lacks: the block gets no C locale object and the
	// thread's locale stays as it was.
	zel::locale::ScopedUserLocale unknown("xx_YY");
	bool ran = false;
	ZelText_performWithSystemLocale([&](locale_t locale)
	{
		ran = true;
		EXPECT_EQ(locale, static_cast<locale_t>(0));
		EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);
	});
	EXPECT_TRUE(ran);

	// A block that throws still gives the thread its locale back.
	EXPECT_THROW(ZelText_performWithUTF8Locale([](locale_t) { throw 1; }), int);
	EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);
}

TEST(ZelLocaleTest, NestedCallsDoNotDeadlock)
{
	// Only the innermost block sets depth, so reaching 3 proves that the whole chain ran. The same
	// service is entered again on the same thread, directly and with the other service in between,
	// which a plain lock per service would not survive.
	int depth = 0;
	ZelText_performWithUTF8Locale([&](locale_t)
	{
		ZelText_performWithUTF8Locale([&](locale_t)
		{
			ZelText_performWithSystemLocale([&](locale_t)
			{
				ZelText_performWithUTF8Locale([&](locale_t) { depth = 3; });
			});
		});
	});
	EXPECT_EQ(depth, 3);
	ZelText_performWithSystemLocale([&](locale_t)
	{
		ZelText_performWithSystemLocale([&](locale_t) { ZelText_performWithUTF8Locale([&](locale_t) { depth = 4; }); });
	});
	EXPECT_EQ(depth, 4);
}

TEST(ZelLocaleTest, BlocksOfOneServiceNeverOverlapAcrossThreads)
{
	std::atomic<int> running{0};
	std::atomic<int> mostAtOnce{0};
	// Threads that mix the services in both nesting orders, so a lock-order
	// inversion would hang here.
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; ++t)
		threads.emplace_back([&, t]
		{
			for (int i = 0; i < 200; ++i)
			{
				// Counts the threads that are inside at this moment and keeps the highest number
				// seen.
				auto body = [&]
				{
					int now = ++running;
					int seen = mostAtOnce.load();
					// A failed exchange loads the current maximum into seen, so the loop ends as
					// soon as the stored value is at least now.
					while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now))
					{
					}
					// Gives other threads a chance to run while this one is still counted, so that
					// an overlap is more likely to show.
					std::this_thread::yield();
					--running;
				};
				// Odd threads enter UTF-8 first and the user locale inside it, even threads the
				// other way round. If the locks were simply taken in nesting order, one thread of
				// each kind could hold what the other waits for.
				if (t % 2)
					zel::locale::performWithUtf8Locale([&](const zel::locale::Locale &) { zel::locale::performWithUserLocale([&](const zel::locale::Locale &) { body(); }); });
				else
					zel::locale::performWithUserLocale([&](const zel::locale::Locale &) { zel::locale::performWithUtf8Locale([&](const zel::locale::Locale &) { body(); }); });
			}
		});
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_EQ(mostAtOnce.load(), 1) << "every body runs under the UTF-8 lock";
}

}
