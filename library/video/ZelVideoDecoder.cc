#include "ZelVideoDecoder.h"

#include "ZelDispatch.h"

#include <mutex>

struct ZelVideoDecoder::ReadyReport
{
	std::mutex mutex;
	std::function<void(bool)> sink;
	bool reported = false;   ///< ReportReady has been called
	bool delivered = false;  ///< the report has been handed to a sink
	bool ready = false;
};

namespace
{
void deliver(std::function<void(bool)> sink, bool ready)
{
	ZelDispatch_async(ZelDispatch_getGlobalQueue(ZelDispatchPriority_High), [sink = std::move(sink), ready] { sink(ready); });
}
}

ZelVideoDecoder::ZelVideoDecoder()
	: readyReport(std::make_shared<ReadyReport>())
{
}

ZelVideoDecoder::~ZelVideoDecoder()
{
	std::lock_guard lock(readyReport->mutex);
	readyReport->sink = nullptr;
	readyReport->delivered = true;
}

void ZelVideoDecoder::SetReadySink(std::function<void(bool ready)> sink)
{
	std::lock_guard lock(readyReport->mutex);
	readyReport->sink = std::move(sink);
	if (readyReport->reported && !readyReport->delivered && readyReport->sink)
	{
		readyReport->delivered = true;
		deliver(readyReport->sink, readyReport->ready);
	}
}

void ZelVideoDecoder::ReportReady(bool ready)
{
	std::lock_guard lock(readyReport->mutex);
	if (readyReport->reported)
		return;
	readyReport->reported = true;
	readyReport->ready = ready;
	if (readyReport->sink)
	{
		readyReport->delivered = true;
		deliver(readyReport->sink, ready);
	}
}
