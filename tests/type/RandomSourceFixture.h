#pragma once
// Replaces the process-wide random source while it lives: counts the draws and
// answers from a script (then from a fixed value) or from the system generator.

#include "ZelRandom.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class RandomSourceFixture
{
public:
	/// Counts draws; the values come from the system generator.
	RandomSourceFixture();
	/// Counts draws; the values come from `script` in order, then `afterScript` forever.
	explicit RandomSourceFixture(std::vector<uint32_t> script, uint32_t afterScript = 0);
	~RandomSourceFixture();
	RandomSourceFixture(const RandomSourceFixture &) = delete;
	RandomSourceFixture &operator=(const RandomSourceFixture &) = delete;

	size_t draws() const;

private:
	ZelRandomSource previous;
};
