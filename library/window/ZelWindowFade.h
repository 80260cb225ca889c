#pragma once
/**
 * Fading a window's opacity on the main queue, about 60 steps a second.
 *
 * Threads: start it on the main thread; the steps and the completion run there.
 * Ownership: the steps hold `life` weakly and stop, without the completion,
 * once it has expired or `isCurrent` answers false (a newer fade began).
 */

#include <functional>
#include <memory>

namespace zel::window {
void fadeOpacity(std::weak_ptr<bool> life, std::function<bool()> isCurrent, float start, float target, double seconds,
	std::function<void(float)> setOpacity, std::function<void()> completion);
}
