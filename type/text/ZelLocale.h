#pragma once
/**
 * The locale service: locale-bound calls of the C library and of ICU.
 *
 * The process locale stays "C" (JSON and "%g" depend on it). A call that
 * depends on a locale takes one explicitly, from one of two services:
 *
 *   - the UTF-8 service: the fixed locale en_US with UTF-8 characters, for
 *     the C library's character-class, wildcard and regular-expression calls
 *     (fnmatch, regcomp and friends) and the URL scheme test;
 *   - the user service: the user's locale, for localised numbers, times and
 *     dates.
 *
 * A perform call runs its block synchronously on the caller's thread, under
 * the service's lock (blocks on one service run one at a time; a block on
 * one service can run at the same time as a block on the other), with the
 * service's C locale object installed as the thread's locale (`uselocale`)
 * for the duration of the block; the thread's previous locale is put back
 * afterwards, also when the block throws. Nested calls never deadlock: the
 * locks are recursive, and a user-service call made while the thread holds
 * the UTF-8 lock runs under the lock it already holds (the locks are only
 * ever waited for in the order user, then UTF-8).
 *
 * The user locale: the first of LC_ALL, LC_CTYPE and LANG that is set and
 * non-empty, without codeset and modifier ("de_DE.UTF-8@euro" gives
 * "de_DE"); unset, "C" and "POSIX" mean "en_US". It is read from the
 * environment at load, when the module makes both services' locale objects
 * (or on first use, if that comes earlier). Tests pin it with setUserLocaleOverride (or
 * ScopedUserLocale). ICU always has a locale object for it; the C library
 * has one only when this machine has that locale installed (tried as
 * "<id>.UTF-8", "<id>.utf8", "<id>"), otherwise the C locale object is
 * absent ((locale_t)0) and the thread's locale is left unchanged. The UTF-8
 * service's C locale is "en_US.UTF-8", or "C.UTF-8" where this machine lacks
 * it: never absent.
 *
 * Locale objects are made once per identifier and never freed, so a block
 * may keep using the one it received while a test changes the override.
 * Every function may be called from any thread.
 */

#include <locale.h>
#include <unicode/locid.h>

#include <functional>
#include <string>

extern "C" {

/// Runs `block` under the UTF-8 service, passing its C locale object (never absent).
void ZelText_performWithUTF8Locale(const std::function<void(locale_t)> &block);
/// Runs `block` under the user service, passing its C locale object, which is
/// (locale_t)0 when this machine lacks the user's locale.
void ZelText_performWithSystemLocale(const std::function<void(locale_t)> &block);

}

namespace zel::locale
{

/// What a block of the locale service receives. Valid for the process's life.
struct Locale
{
	/// The C library locale object, all categories; (locale_t)0 when absent.
	locale_t c;
	/// The ICU locale; always usable (en_US for the UTF-8 service).
	const icu::Locale &icu;
	/// The identifier, such as "en_US" or "de_DE".
	const char *identifier;
};

/// Runs `block` under the UTF-8 service (see above).
void performWithUtf8Locale(const std::function<void(const Locale &)> &block);
/// Runs `block` under the user service (see above).
void performWithUserLocale(const std::function<void(const Locale &)> &block);

/// The user locale's identifier as chosen now (override, else environment).
std::string userLocaleIdentifier();
/// The identifier that the environment gives at this moment (LC_ALL, LC_CTYPE,
/// LANG; "en_US" for unset, "C" and "POSIX"); ignores the override.
std::string userLocaleIdentifierFromEnvironment();
/// The ICU locale of the user locale (a copy).
icu::Locale userIcuLocale();

/// For tests: makes `identifier` ("de_DE") the user locale; NULL or "" go back
/// to the environment (read again). "C" and "POSIX" mean "en_US".
void setUserLocaleOverride(const char *identifier);

/// For tests: pins the user locale for a scope and restores the previous
/// choice when destroyed.
class ScopedUserLocale
{
public:
	explicit ScopedUserLocale(const char *identifier);
	~ScopedUserLocale();
	ScopedUserLocale(const ScopedUserLocale &) = delete;
	ScopedUserLocale &operator=(const ScopedUserLocale &) = delete;

private:
	std::string previous;
	bool hadOverride;
};

}
