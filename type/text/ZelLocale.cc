#include "ZelLocale.h"

#include "ZelModuleLog.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace zel::locale
{
namespace
{

/// A locale made once per identifier and kept for the process's life.
struct Entry
{
	std::string identifier;
	icu::Locale icu;
	locale_t c;
	Locale view;

	Entry(const std::string &id, locale_t cLocale)
		: identifier(id), icu(icu::Locale::createFromName(id.c_str())), c(cLocale), view{c, icu, identifier.c_str()}
	{
	}
};

locale_t makeCLocale(const std::string &identifier)
{
	for (const std::string &name : {identifier + ".UTF-8", identifier + ".utf8", identifier})
	{
		locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
		if (locale)
			return locale;
	}
	return static_cast<locale_t>(0);
}

std::string normalise(const char *name)
{
	std::string identifier = name ? name : "";
	identifier = identifier.substr(0, identifier.find_first_of(".@"));
	if (identifier.empty() || identifier == "C" || identifier == "POSIX")
		identifier = "en_US";
	return identifier;
}

struct State
{
	std::mutex mutex;
	std::map<std::string, std::unique_ptr<Entry>> userEntries;
	std::unique_ptr<Entry> utf8Entry;
	bool hasOverride = false;
	std::string overrideIdentifier;
	bool environmentRead = false;
	std::string environmentIdentifier;

	/// Serialise the blocks of the UTF-8 and of the user service: recursive locks in place of
	/// serial queues, so that a block that calls a service again runs on instead of waiting for itself.
	std::recursive_mutex ZelText_utf8LocaleQueue;
	std::recursive_mutex ZelText_systemLocaleQueue;
};

State &state()
{
	static State *instance = new State; // never destroyed: blocks may run during exit
	return *instance;
}

thread_local int utf8Depth = 0;

/// The UTF-8 service's locale ("en_US.UTF-8"), made once.
const Entry &ZelText_utf8Locale()
{
	State &s = state();
	std::lock_guard<std::mutex> guard(s.mutex);
	if (!s.utf8Entry)
	{
		locale_t c = newlocale(LC_ALL_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
		if (!c)
			c = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
		if (!c)
		{
			ZEL_LOG_ERROR("Neither en_US.UTF-8 nor C.UTF-8 is installed; pattern matching works on bytes.");
			c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
		}
		s.utf8Entry = std::make_unique<Entry>("en_US", c);
	}
	return *s.utf8Entry;
}

/// The user service's locale for the identifier chosen now (override, else environment), made once per identifier.
const Entry &ZelText_systemLocale()
{
	State &s = state();
	std::lock_guard<std::mutex> guard(s.mutex);
	std::string identifier;
	if (s.hasOverride)
		identifier = s.overrideIdentifier;
	else
	{
		if (!s.environmentRead)
		{
			s.environmentIdentifier = userLocaleIdentifierFromEnvironment();
			s.environmentRead = true;
		}
		identifier = s.environmentIdentifier;
	}
	auto found = s.userEntries.find(identifier);
	if (found == s.userEntries.end())
	{
		locale_t c = makeCLocale(identifier);
		if (!c)
			ZEL_LOG_DEBUG("No C library locale %s on this machine.", identifier.c_str());
		found = s.userEntries.emplace(identifier, std::make_unique<Entry>(identifier, c)).first;
	}
	return *found->second;
}

/// The module's static initialiser: makes the UTF-8 locale, then the user's, at load, so that
/// the first text operation finds both (each is also made on first use, whatever the order of
/// static initialisers).
void ZelText_init()
{
	ZelText_utf8Locale();
	ZelText_systemLocale();
}

struct InitialisedAtLoad
{
	InitialisedAtLoad() { ZelText_init(); }
} initialisedAtLoad;

/// Installs `locale` as the thread's locale for its lifetime (nothing when absent).
class ThreadLocale
{
public:
	explicit ThreadLocale(locale_t locale)
		: previous(locale ? uselocale(locale) : static_cast<locale_t>(0))
	{
	}
	~ThreadLocale()
	{
		if (previous)
			uselocale(previous);
	}

private:
	locale_t previous;
};

struct DepthCounter
{
	int &depth;
	explicit DepthCounter(int &d) : depth(d) { ++depth; }
	~DepthCounter() { --depth; }
};

}

void performWithUtf8Locale(const std::function<void(const Locale &)> &block)
{
	if (!block)
		return;
	const Entry &entry = ZelText_utf8Locale();
	std::lock_guard<std::recursive_mutex> guard(state().ZelText_utf8LocaleQueue);
	DepthCounter depth(utf8Depth);
	ThreadLocale installed(entry.c);
	block(entry.view);
}

void performWithUserLocale(const std::function<void(const Locale &)> &block)
{
	if (!block)
		return;
	const Entry &entry = ZelText_systemLocale();
	// Waiting for the user lock while holding the UTF-8 lock could deadlock
	// against a user block that calls the UTF-8 service; the UTF-8 lock
	// already serialises this thread's call.
	std::unique_lock<std::recursive_mutex> guard(state().ZelText_systemLocaleQueue, std::defer_lock);
	if (utf8Depth == 0)
		guard.lock();
	ThreadLocale installed(entry.c);
	block(entry.view);
}

std::string userLocaleIdentifierFromEnvironment()
{
	for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"})
	{
		const char *value = getenv(variable);
		if (value && *value)
			return normalise(value);
	}
	return normalise(nullptr);
}

std::string userLocaleIdentifier()
{
	return ZelText_systemLocale().identifier;
}

icu::Locale userIcuLocale()
{
	return ZelText_systemLocale().icu;
}

void setUserLocaleOverride(const char *identifier)
{
	State &s = state();
	std::lock_guard<std::mutex> guard(s.mutex);
	if (!identifier || !*identifier)
	{
		s.hasOverride = false;
		s.environmentRead = false;
		return;
	}
	s.hasOverride = true;
	s.overrideIdentifier = normalise(identifier);
}

ScopedUserLocale::ScopedUserLocale(const char *identifier)
{
	State &s = state();
	{
		std::lock_guard<std::mutex> guard(s.mutex);
		hadOverride = s.hasOverride;
		previous = s.overrideIdentifier;
	}
	setUserLocaleOverride(identifier);
}

ScopedUserLocale::~ScopedUserLocale()
{
	setUserLocaleOverride(hadOverride ? previous.c_str() : nullptr);
}

}

extern "C" void ZelText_performWithUTF8Locale(const std::function<void(locale_t)> &block)
{
	if (!block)
		return;
	zel::locale::performWithUtf8Locale([&](const zel::locale::Locale &locale) { block(locale.c); });
}

extern "C" void ZelText_performWithSystemLocale(const std::function<void(locale_t)> &block)
{
	if (!block)
		return;
	zel::locale::performWithUserLocale([&](const zel::locale::Locale &locale) { block(locale.c); });
}
