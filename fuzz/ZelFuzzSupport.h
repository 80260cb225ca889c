#pragma once
/**
 * What every fuzz target shares: reading the input as a choice of case plus
 * bytes, running a value type or a list instance through its convention
 * (make from JSON, JSON, text, summary, round trip, release), and checking
 * that an input leaves nothing registered with the reference counting.
 *
 * A finding is an abort with a line on stderr: libFuzzer keeps the input.
 * Leaks of plain memory are found by LeakSanitizer; leaks of registered
 * objects (still in the heap's registry, so reachable) by runCase, which
 * compares the registered count before and after each input.
 *
 * The log is counted, and kept off standard error (where thousands of
 * refusals a second would cost more than the inputs' own work) unless
 * ZEL_FUZZ_LOG is set: a target can check how many lines an input logged.
 *
 * Threads: each target calls from libFuzzer's one thread; the locale
 * services and the port-value target's graph run work on their own threads
 * (and may log there).
 */

#include "ZelHeap.h"
#include "ZelLog.h"
#include "ZelText.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <json-c/json.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zel::fuzz
{

/// Aborts with `what` and the texts involved.
[[noreturn]] inline void fail(const char *what, const std::string &a = {}, const std::string &b = {})
{
	fprintf(stderr, "FINDING: %s\n  first:  %s\n  second: %s\n", what, a.c_str(), b.c_str());
	abort();
}

/// The malloc'ed text as a string; frees it. NULL gives "<NULL>".
inline std::string take(char *text)
{
	if (!text)
		return "<NULL>";
	std::string s = text;
	free(text);
	return s;
}

/// A new text (count 0) copied out and given back.
inline std::string takeText(ZelText text)
{
	std::string s = text ? text : "<NULL>";
	if (text)
	{
		ZelRetain(text);
		ZelRelease(text);
	}
	return s;
}

/// JSON parsed from `text` as the readers of outside input parse it
/// (json_tokener_parse: up to the first NUL; NULL when it is not JSON, and
/// for the text "null").
inline json_object *parse(const std::string &text)
{
	return json_tokener_parse(text.c_str());
}

/// Drops a result that may be new (registered at a count of 0, so destroyed
/// here), one of the caller's retained arguments (left as it was) or NULL.
inline void drop(const void *object)
{
	if (object)
	{
		ZelRetain(object);
		ZelRelease(object);
	}
}

/// Registered objects now alive.
inline size_t registeredCount()
{
	return ZelHeap_getRegisteredCount();
}

/// The log lines written since the process started, counted from the
/// target's first input on, and the last of them.
class LogLines
{
public:
	static LogLines &instance()
	{
		static LogLines *lines = new LogLines;
		return *lines;
	}
	size_t count() const { return written.load(); }
	std::string last() const
	{
		std::lock_guard<std::mutex> lock(mutex);
		return lastLine;
	}

private:
	LogLines()
	{
		ZelLog_setObserver([this](const ZelLogRecord &record) {
			std::lock_guard<std::mutex> lock(mutex);
			lastLine = record.message;
			++written;
		});
		ZelLog_setEchoToStandardError(getenv("ZEL_FUZZ_LOG") != nullptr);
	}
	std::atomic<size_t> written{0};
	mutable std::mutex mutex;
	std::string lastLine;
};

/// Fails unless `lines` log lines were written since the count was `before`.
inline void expectLogLines(size_t before, size_t lines, const char *what)
{
	size_t written = LogLines::instance().count() - before;
	if (written != lines)
		fail(what, std::to_string(written) + " log lines, not " + std::to_string(lines), LogLines::instance().last());
}

/// Whether `text` is absent or well-formed UTF-8.
inline bool isValid(ZelText text)
{
	return !text || ZelText_isValidUtf8(reinterpret_cast<const unsigned char *>(text), ZelText_byteCount(text));
}

/// Reads little-endian fields from the front of an input (the fixed header
/// of a target's input: sizes, kinds); what is missing reads as 0.
class FrontReader
{
public:
	FrontReader(const uint8_t *bytes, size_t size) : at(bytes), left(size) {}
	/// The next `count` bytes (up to 8) as a little-endian number.
	uint64_t take(size_t count)
	{
		uint64_t value = 0;
		for (size_t i = 0; i < count && left > 0; ++i, ++at, --left)
			value |= uint64_t(*at) << (8 * i);
		return value;
	}
	const uint8_t *rest() const { return at; }
	size_t restSize() const { return left; }

private:
	const uint8_t *at;
	size_t left;
};

/// One value type's convention functions.
template <typename T>
struct Convention
{
	T (*makeFromJson)(json_object *);
	json_object *(*getJson)(T);
	char *(*getString)(T);
	char *(*getSummary)(T);
	void (*retain)(T);
	void (*release)(T);
};

#define ZEL_FUZZ_CONVENTION(T) \
	::zel::fuzz::Convention<T> { T##_makeFromJson, T##_getJson, T##_getString, T##_getSummary, T##_retain, T##_release }

/// Reads `json` into a value, writes it every way, and reads its text back:
/// the text of the value read back must be the same text (a value's text is
/// a fixed point of reading and writing). `use` may do more with the value.
template <typename T>
void checkValue(const Convention<T> &c, json_object *json, const std::function<void(T)> &use = {})
{
	T value = c.makeFromJson(json);
	c.retain(value);
	json_object_put(c.getJson(value));
	std::string text = take(c.getString(value));
	free(c.getSummary(value));

	json_object *again = parse(text);
	T second = c.makeFromJson(again);
	json_object_put(again);
	c.retain(second);
	std::string secondText = take(c.getString(second));
	if (secondText != text)
		fail("a value's text does not read back to itself", text, secondText);
	if (use)
		use(value);
	c.release(second);
	c.release(value);
}

/// One list instance's functions, the order-dependent ones optional.
template <typename T, typename L>
struct ListFunctions
{
	Convention<L> convention;
	L (*copy)(L);
	uint64_t (*getCount)(L);
	T (*getValue)(L, uint64_t);
	void (*setValue)(L, T, uint64_t, bool);
	void (*insertValue)(L, T, uint64_t);
	void (*exchangeValues)(L, uint64_t, uint64_t);
	void (*removeValue)(L, uint64_t);
	void (*removeFirst)(L);
	void (*removeLast)(L);
	void (*reverse)(L);
	void (*shuffle)(L, double);
	L (*subset)(L, int64_t, int64_t);
	void (*sort)(L);
	L (*removeDuplicates)(L);
	bool (*areEqual)(L, L);
	bool (*isLessThan)(L, L);
};

#define ZEL_FUZZ_LIST_COMMON(T)                                                                              \
	ZEL_FUZZ_CONVENTION(ZelList_##T), ZelListCopy_##T, ZelListGetCount_##T, ZelListGetValue_##T,             \
		ZelListSetValue_##T, ZelListInsertValue_##T, ZelListExchangeValues_##T, ZelListRemoveValue_##T,    \
		ZelListRemoveFirstValue_##T, ZelListRemoveLastValue_##T, ZelListReverse_##T, ZelListShuffle_##T, \
		ZelListSubset_##T

/// A list instance whose element type has an equality and an order.
#define ZEL_FUZZ_LIST_FULL(T)                                                                                \
	::zel::fuzz::ListFunctions<T, ZelList_##T>                                                              \
	{                                                                                                        \
		ZEL_FUZZ_LIST_COMMON(T), ZelListSort_##T, ZelListRemoveDuplicates_##T, ZelList_##T##_areEqual,       \
			ZelList_##T##_isLessThan                                                                         \
	}
/// A list instance without them.
#define ZEL_FUZZ_LIST_REDUCED(T)                                                     \
	::zel::fuzz::ListFunctions<T, ZelList_##T>                                      \
	{                                                                                \
		ZEL_FUZZ_LIST_COMMON(T), nullptr, nullptr, nullptr, nullptr                  \
	}

/// Reads a list from `json`, checks its round trip, then edits it with
/// positions and counts drawn from `data` (in range, at the ends, beyond
/// them and huge), writing it out after each edit.
template <typename T, typename L>
void checkList(const ListFunctions<T, L> &f, json_object *json, FuzzedDataProvider &data)
{
	checkValue<L>(f.convention, json, [&](L list) {
		auto position = [&](uint64_t count) -> uint64_t {
			switch (data.ConsumeIntegralInRange<int>(0, 3))
			{
			case 0: return data.ConsumeIntegralInRange<uint64_t>(0, count + 2);
			case 1: return count;
			case 2: return count + 1;
			default: return data.ConsumeIntegral<uint64_t>();
			}
		};
		L copy = f.copy(list);
		f.convention.retain(copy);
		for (int step = 0; step < 8 && data.remaining_bytes() > 0; ++step)
		{
			uint64_t count = f.getCount(copy);
			switch (data.ConsumeIntegralInRange<int>(0, 11))
			{
			case 0:
				// Growth is bounded here: a huge position is a request for that much memory.
				f.setValue(copy, f.getValue(list, position(count)), data.ConsumeIntegralInRange<uint64_t>(0, count + 64), data.ConsumeBool());
				break;
			case 1: f.insertValue(copy, f.getValue(copy, position(count)), position(count)); break;
			case 2: f.exchangeValues(copy, position(count), position(count)); break;
			case 3: f.removeValue(copy, position(count)); break;
			case 4: f.removeFirst(copy); break;
			case 5: f.removeLast(copy); break;
			case 6: f.reverse(copy); break;
			case 7: f.shuffle(copy, data.ConsumeFloatingPoint<double>()); break;
			case 8:
			{
				L subset = f.subset(copy, data.ConsumeIntegral<int64_t>(), data.ConsumeIntegral<int64_t>());
				f.convention.retain(subset);
				free(f.convention.getSummary(subset));
				f.convention.release(subset);
				break;
			}
			case 9:
				if (f.sort)
					f.sort(copy);
				break;
			case 10:
				if (f.removeDuplicates)
				{
					L unique = f.removeDuplicates(copy);
					f.convention.retain(unique);
					if (f.getCount(unique) > f.getCount(copy))
						fail("removing duplicates made a list longer");
					f.convention.release(unique);
				}
				break;
			default:
				if (f.areEqual)
				{
					if (!f.areEqual(copy, copy))
						fail("a list is not equal to itself", take(f.convention.getString(copy)));
					if (f.isLessThan(copy, copy))
						fail("a list is less than itself", take(f.convention.getString(copy)));
					f.areEqual(copy, list);
					f.isLessThan(copy, list);
				}
				break;
			}
			free(f.convention.getString(copy));
		}
		free(f.convention.getSummary(copy));
		f.convention.release(copy);
	});
}

/// A case of a target: a name (for the corpus files) and its body.
struct Case
{
	const char *name;
	std::function<void(FuzzedDataProvider &)> run;
};

/// Runs the case the input's last byte picks, on the rest of the input, and
/// checks that it released everything it registered. An input that leaves
/// objects behind runs again: objects made once for the process (singletons,
/// caches filled on first use) stay after the first run only, a leak grows
/// again.
inline void runCase(const std::vector<Case> &cases, const uint8_t *bytes, size_t size)
{
	LogLines::instance();
	if (size == 0)
		return;
	const Case &chosen = cases[bytes[size - 1] % cases.size()];
	auto run = [&] {
		size_t before = registeredCount();
		FuzzedDataProvider data(bytes, size - 1);
		chosen.run(data);
		return registeredCount() - before;
	};
	if (run() != 0)
	{
		size_t left = run();
		if (left != 0)
			fail("registered objects left after the input", chosen.name, std::to_string(left));
	}
}

/// Reads the rest of `data` as JSON text into a case for a value type.
template <typename T>
Case valueCase(const char *name, Convention<T> c)
{
	return {name, [c](FuzzedDataProvider &data) {
				std::string text = data.ConsumeRemainingBytesAsString();
				json_object *json = parse(text);
				checkValue<T>(c, json);
				json_object_put(json);
			}};
}

/// Reads a length-prefixed JSON text from `data` into a case for a list instance.
template <typename T, typename L>
Case listCase(const char *name, ListFunctions<T, L> f)
{
	return {name, [f](FuzzedDataProvider &data) {
				std::string text = data.ConsumeRandomLengthString(4096);
				json_object *json = parse(text);
				checkList<T, L>(f, json, data);
				json_object_put(json);
			}};
}

}

/// The libFuzzer entry point of a target made of `cases()`.
#define ZEL_FUZZ_TARGET(casesFunction)                                                \
	extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)         \
	{                                                                                 \
		static const std::vector<::zel::fuzz::Case> targetCases = casesFunction();    \
		::zel::fuzz::runCase(targetCases, bytes, size);                               \
		return 0;                                                                     \
	}
