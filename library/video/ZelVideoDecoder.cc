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

void ZelVideoDecoder::Deliver(const std::shared_ptr<ReadyReport> &report, bool ready)
{
	ZelDispatch_async(ZelDispatch_getGlobalQueue(ZelDispatchPriority_High), [report, ready] {
		std::function<void(bool)> sink;
		{
			// The decoder's destructor clears the sink: a report it outlived is dropped.
			std::lock_guard lock(report->mutex);
			sink = report->sink;
		}
		if (sink)
			sink(ready);
	});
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
		Deliver(readyReport, readyReport->ready);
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
		Deliver(readyReport, ready);
	}
}
