/*
 * Carries reports from running compositions to the telemetry sink installed on their runtime
 * state. The C functions at the end take a CompositionState, look up the current sink through its
 * runtime state and forward the report with the composition's identifier. The base sink discards
 * everything, while the recording sink turns each report into one line of text and keeps it in
 * memory for later queries. Reports may arrive from several threads, so the recording sink guards
 * its lines and its watched ports with one mutex.
 */
#include "ZelRuntimeTelemetry.h"

#include "ZelRuntimeRegistry.h"

#include "ZelRuntimeScheduler.h"
#include "ZelRuntimeState.h"

#include <algorithm>
#include <cstdio>

// The base class declines all port data, and its report methods below are empty, so a subclass
// overrides only what it wants to receive.
bool ZelRuntimeTelemetrySink::shouldSendPortData(const char *, const char *)
{
	return false;
}
void ZelRuntimeTelemetrySink::eventFinished(const char *, uint64_t) {}
void ZelRuntimeTelemetrySink::eventDropped(const char *, const char *) {}
void ZelRuntimeTelemetrySink::outputPortUpdated(const char *, const char *, bool, bool, const char *) {}
void ZelRuntimeTelemetrySink::inputPortUpdated(const char *, const char *, bool, bool, const char *) {}
void ZelRuntimeTelemetrySink::nodeExecutionStarted(const char *, const char *) {}
void ZelRuntimeTelemetrySink::nodeExecutionFinished(const char *, const char *) {}

// Ports are matched by exact identifier in shouldSendPortData(); until one is added here, the
// recording sink declines data for every port.
void ZelRuntimeRecordingSink::watchPort(const std::string &portIdentifier)
{
	std::lock_guard<std::mutex> lock(mutex);
	watched.insert(portIdentifier);
}

// Returns a copy made under the lock, so the caller can walk it while further reports are being
// added.
std::vector<std::string> ZelRuntimeRecordingSink::records() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return lines;
}

// Compares plain text, not whole words: the prefix "started A n1" also counts a line "started A
// n12". End the prefix with a space where more fields follow to match one identifier only. An
// empty prefix counts every line.
size_t ZelRuntimeRecordingSink::countPrefix(std::string_view prefix) const
{
	std::lock_guard<std::mutex> lock(mutex);
	return static_cast<size_t>(
		std::count_if(lines.begin(), lines.end(), [&](const std::string &line) { return std::string_view(line).starts_with(prefix); }));
}

// Drops the recorded lines but keeps the watched ports.
void ZelRuntimeRecordingSink::clear()
{
	std::lock_guard<std::mutex> lock(mutex);
	lines.clear();
}

// The line is built before the lock is taken, so the mutex is held just for the append. Lines
// stand in the order in which threads got the lock. The mutex isn't recursive, so callers must not
// hold it.
void ZelRuntimeRecordingSink::add(std::string line)
{
	std::lock_guard<std::mutex> lock(mutex);
	lines.push_back(std::move(line));
}

// Building a std::string from a null pointer is undefined behaviour, so a null text is spelled out
// as "(null)" instead.
static std::string text(const char *s)
{
	return s ? s : "(null)";
}

// A null port identifier is looked up as "(null)", the same spelling the recorded lines use.
bool ZelRuntimeRecordingSink::shouldSendPortData(const char *, const char *portIdentifier)
{
	std::lock_guard<std::mutex> lock(mutex);
	return watched.count(text(portIdentifier)) != 0;
}

// Composition "Top" and event 7 give the line "eventFinished Top 7".
void ZelRuntimeRecordingSink::eventFinished(const char *compositionIdentifier, uint64_t eventId)
{
	add("eventFinished " + text(compositionIdentifier) + " " + std::to_string(eventId));
}

void ZelRuntimeRecordingSink::eventDropped(const char *compositionIdentifier, const char *portIdentifier)
{
	add("eventDropped " + text(compositionIdentifier) + " " + text(portIdentifier));
}

// std::to_string turns the flags into 1 or 0: an event without data or summary on port "p" of
// "Top" reads "output Top p event=1 data=0 summary=(null)".
void ZelRuntimeRecordingSink::outputPortUpdated(const char *compositionIdentifier, const char *portIdentifier, bool sentEvent, bool sentData, const char *summary)
{
	add("output " + text(compositionIdentifier) + " " + text(portIdentifier) + " event=" + std::to_string(sentEvent) + " data=" + std::to_string(sentData)
		+ " summary=" + text(summary));
}

void ZelRuntimeRecordingSink::inputPortUpdated(const char *compositionIdentifier, const char *portIdentifier, bool receivedEvent, bool receivedData, const char *summary)
{
	add("input " + text(compositionIdentifier) + " " + text(portIdentifier) + " event=" + std::to_string(receivedEvent) + " data=" + std::to_string(receivedData)
		+ " summary=" + text(summary));
}

void ZelRuntimeRecordingSink::nodeExecutionStarted(const char *compositionIdentifier, const char *nodeIdentifier)
{
	add("started " + text(compositionIdentifier) + " " + text(nodeIdentifier));
}

void ZelRuntimeRecordingSink::nodeExecutionFinished(const char *compositionIdentifier, const char *nodeIdentifier)
{
	add("finished " + text(compositionIdentifier) + " " + text(nodeIdentifier));
}

// A runtime state holds a sink from its constructor on, so null here means that the composition
// state or its runtime state is missing. The pointer isn't owned; it stays valid while the runtime
// state lives.
static ZelRuntimeTelemetrySink *sinkOf(CompositionState *compositionState)
{
	if (!compositionState || !compositionState->runtimeState)
		return nullptr;
	return compositionState->runtimeState->getTelemetrySink();
}

extern "C" {

// Without a runtime state there is nobody to report to, so that case counts as quiet.
bool zelIsTelemetryQuiet(CompositionState *compositionState)
{
	return !compositionState || !compositionState->runtimeState || compositionState->runtimeState->isTelemetryQuiet();
}

// The check of the sink comes first because it also proves that compositionState isn't null before
// its identifier is read.
bool zelShouldSendPortDataTelemetry(CompositionState *compositionState, const char *portIdentifier)
{
	ZelRuntimeTelemetrySink *sink = sinkOf(compositionState);
	return sink && sink->shouldSendPortData(compositionState->compositionIdentifier, portIdentifier);
}

void zelSendEventFinished(CompositionState *compositionState, uint64_t eventId)
{
	ZelRuntimeTelemetrySink *sink = sinkOf(compositionState);
	if (!sink)
		return;
	// The scheduler is told before the sink and whichever sink is installed, so its handling of
	// finished events doesn't depend on telemetry being wanted. A sink that reacts to the report
	// finds the scheduler already informed.
	compositionState->runtimeState->getScheduler().eventFinishedReported(ZelRuntime_recordForEvents(compositionState), compositionState->event, eventId);
	sink->eventFinished(compositionState->compositionIdentifier, eventId);
}

// With the null sink installed the call still goes through and ends in an empty method; only a
// missing state skips it. The functions below work the same way.
void zelSendEventDropped(CompositionState *compositionState, const char *portIdentifier)
{
	if (ZelRuntimeTelemetrySink *sink = sinkOf(compositionState))
		sink->eventDropped(compositionState->compositionIdentifier, portIdentifier);
}

void zelSendOutputPortsUpdated(CompositionState *compositionState, const char *portIdentifier, bool sentEvent, bool sentData, const char *dataSummary)
{
	if (ZelRuntimeTelemetrySink *sink = sinkOf(compositionState))
		sink->outputPortUpdated(compositionState->compositionIdentifier, portIdentifier, sentEvent, sentData, dataSummary);
}

void zelSendInputPortsUpdated(CompositionState *compositionState, const char *portIdentifier, bool receivedEvent, bool receivedData, const char *dataSummary)
{
	if (ZelRuntimeTelemetrySink *sink = sinkOf(compositionState))
		sink->inputPortUpdated(compositionState->compositionIdentifier, portIdentifier, receivedEvent, receivedData, dataSummary);
}

void zelSendNodeExecutionStarted(CompositionState *compositionState, const char *nodeIdentifier)
{
	if (ZelRuntimeTelemetrySink *sink = sinkOf(compositionState))
		sink->nodeExecutionStarted(compositionState->compositionIdentifier, nodeIdentifier);
}

void zelSendNodeExecutionFinished(CompositionState *compositionState, const char *nodeIdentifier)
{
	if (ZelRuntimeTelemetrySink *sink = sinkOf(compositionState))
		sink->nodeExecutionFinished(compositionState->compositionIdentifier, nodeIdentifier);
}

}
