#pragma once
// Collects the log lines written while it lives, and keeps them off standard error.

#include "ZelLog.h"

#include <mutex>
#include <string>
#include <vector>

class LogCapture
{
public:
	LogCapture()
	{
		previous = ZelLog_setObserver([this](const ZelLogRecord &record) {
			std::lock_guard<std::mutex> lock(mutex);
			records.push_back(record);
		});
		ZelLog_setEchoToStandardError(false);
	}
	~LogCapture()
	{
		ZelLog_setEchoToStandardError(true);
		ZelLog_setObserver(std::move(previous));
	}
	LogCapture(const LogCapture &) = delete;
	LogCapture &operator=(const LogCapture &) = delete;

	std::vector<ZelLogRecord> lines() const
	{
		std::lock_guard<std::mutex> lock(mutex);
		return records;
	}

	/// True when some line's message contains `text`.
	bool contains(const std::string &text) const
	{
		for (const ZelLogRecord &r : lines())
			if (r.message.find(text) != std::string::npos)
				return true;
		return false;
	}

private:
	mutable std::mutex mutex;
	std::vector<ZelLogRecord> records;
	std::function<void(const ZelLogRecord &)> previous;
};
