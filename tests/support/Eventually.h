#pragma once
// Polls a condition from a test's thread.

#include <chrono>
#include <functional>
#include <thread>

/// Polls `condition` every millisecond until it holds (true) or `seconds` pass (false).
inline bool eventually(const std::function<bool()> &condition, double seconds = 20)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	while (!condition())
	{
		if (std::chrono::steady_clock::now() > end)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}
