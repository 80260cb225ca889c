#pragma once
// The largest single allocation of the process while a watch lives, through
// the sanitizers' allocation hooks: for tests that a few bytes of input
// declaring a huge size are refused before that size is allocated. Where
// the program is built without a sanitizer there are no hooks, and
// `available()` is false (the test then skips).

#include <atomic>
#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t), void (*)(const volatile void *))
	__attribute__((weak));

class LargestAllocation
{
public:
	static bool available() { return __sanitizer_install_malloc_and_free_hooks != nullptr; }

	LargestAllocation()
	{
		// Hooks stay installed for the life of the process (they cannot be removed); they only
		// record a maximum.
		static bool installed = available() && __sanitizer_install_malloc_and_free_hooks(
			[](const volatile void *, size_t size) {
				size_t seen = largest().load();
				while (size > seen && !largest().compare_exchange_weak(seen, size)) {}
			},
			[](const volatile void *) {});
		(void)installed;
		largest() = 0;
	}
	/// The largest allocation, in bytes, since the watch began (on any thread).
	size_t bytes() const { return largest().load(); }

private:
	static std::atomic<size_t> &largest()
	{
		static std::atomic<size_t> value{0};
		return value;
	}
};
