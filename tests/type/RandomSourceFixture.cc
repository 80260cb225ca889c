/*
 * Installs draw() as the random source; its state sits at file scope, where both the function and
 * the fixture reach it. Constructors reset that state before installing, and the destructor puts
 * the previous source back.
 */
#include "RandomSourceFixture.h"

#include <cstdlib>

namespace
{
size_t drawCount = 0;
bool scripted = false;
std::vector<uint32_t> script;
size_t scriptPosition = 0;
uint32_t afterScript = 0;

uint32_t draw()
{
	++drawCount;
	if (!scripted)
		return arc4random();
	// Script {5, 6} with 9 after it yields 5, 6, 9, 9.
	if (scriptPosition < script.size())
		return script[scriptPosition++];
	return afterScript;
}
}

RandomSourceFixture::RandomSourceFixture()
{
	drawCount = 0;
	scripted = false;
	previous = ZelRandom_setSource(draw);
}

RandomSourceFixture::RandomSourceFixture(std::vector<uint32_t> values, uint32_t after)
{
	drawCount = 0;
	scripted = true;
	script = std::move(values);
	scriptPosition = 0;
	afterScript = after;
	previous = ZelRandom_setSource(draw);
}

RandomSourceFixture::~RandomSourceFixture()
{
	ZelRandom_setSource(previous);
}

size_t RandomSourceFixture::draws() const
{
	return drawCount;
}
