#include "ZelVideoDecoder.h"

#include "ZelDispatch.h"

#include <condition_variable>
#include <mutex>
#include <thread>

struct ZelVideoDecoder::ReadyReport
{
	std::mutex mutex;
	/// The thread calling the sink, if one is: the destructor waits for the
	/// call to end, unless it is that thread (a sink that deletes its decoder).
	std::thread::id calling;
	std::condition_variable called;
	std::function<void(bool)> sink;
	bool reported = false;   ///< ReportReady has been called
	bool delivered = false;  ///< the report has been handed to a sink
	bool ready = false;
};

void ZelVideoDecoder::Deliver(const std::shared_ptr<ReadyReport> &report, bool ready)
{
	ZelDispatch_async(ZelDispatch_getGlobalQueue(ZelDispatchPriority_High), [report, ready] {
		// The decoder's destructor clears the sink: a report it outlived is dropped.
		std::unique_lock lock(report->mutex);
		std::function<void(bool)> sink = report->sink;
		if (!sink)
			return;
		report->calling = std::this_thread::get_id();
		lock.unlock();
		sink(ready);
		lock.lock();
		report->calling = std::thread::id();
		report->called.notify_all();
	});
}

ZelVideoDecoder::ZelVideoDecoder()
	: readyReport(std::make_shared<ReadyReport>())
{
}

ZelVideoDecoder::~ZelVideoDecoder()
{
	std::unique_lock lock(readyReport->mutex);
	readyReport->sink = nullptr;
	readyReport->delivered = true;
	ReadyReport &report = *readyReport;
	report.called.wait(lock, [&report] { return report.calling == std::thread::id() || report.calling == std::this_thread::get_id(); });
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
