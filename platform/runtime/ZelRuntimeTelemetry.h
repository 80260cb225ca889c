#pragma once
/**
 * Telemetry that a composition reports about its events, nodes and ports.
 *
 * The reports go to the runtime state's sink. The default sink drops
 * everything and asks for no port data, so no summary is ever made; tests
 * install a ZelRuntimeRecordingSink to read what was reported. No report
 * leaves the process.
 *
 * The sink is called on whatever thread reports, often several at once: a
 * sink must be thread-safe. Summaries passed in stay the caller's.
 */

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct CompositionState;

class ZelRuntimeTelemetrySink
{
public:
	virtual ~ZelRuntimeTelemetrySink() = default;
	/// True when a listener wants the data of this port (the caller then makes a summary).
	virtual bool shouldSendPortData(const char *compositionIdentifier, const char *portIdentifier);
	virtual void eventFinished(const char *compositionIdentifier, uint64_t eventId);
	virtual void eventDropped(const char *compositionIdentifier, const char *portIdentifier);
	virtual void outputPortUpdated(const char *compositionIdentifier, const char *portIdentifier, bool sentEvent, bool sentData, const char *summary);
	virtual void inputPortUpdated(const char *compositionIdentifier, const char *portIdentifier, bool receivedEvent, bool receivedData, const char *summary);
	virtual void nodeExecutionStarted(const char *compositionIdentifier, const char *nodeIdentifier);
	virtual void nodeExecutionFinished(const char *compositionIdentifier, const char *nodeIdentifier);
};

/// Keeps every report as one line of text, in arrival order, for tests:
///   "eventFinished Top 7", "eventDropped Top A:out",
///   "output Top A:out event=1 data=1 summary=<text>|(null)",
///   "input Top B:in event=1 data=0 summary=(null)",
///   "started Top A", "finished Top A".
/// Port data is asked for the ports given to watchPort.
class ZelRuntimeRecordingSink : public ZelRuntimeTelemetrySink
{
public:
	void watchPort(const std::string &portIdentifier);
	std::vector<std::string> records() const;
	/// How many lines start with `prefix`, counted where they are: for a
	/// test that asks again and again while its composition runs on, where
	/// records() would copy every line each time and hold the reporting
	/// threads back meanwhile.
	size_t countPrefix(std::string_view prefix) const;
	void clear();

	bool shouldSendPortData(const char *compositionIdentifier, const char *portIdentifier) override;
	void eventFinished(const char *compositionIdentifier, uint64_t eventId) override;
	void eventDropped(const char *compositionIdentifier, const char *portIdentifier) override;
	void outputPortUpdated(const char *compositionIdentifier, const char *portIdentifier, bool sentEvent, bool sentData, const char *summary) override;
	void inputPortUpdated(const char *compositionIdentifier, const char *portIdentifier, bool receivedEvent, bool receivedData, const char *summary) override;
	void nodeExecutionStarted(const char *compositionIdentifier, const char *nodeIdentifier) override;
	void nodeExecutionFinished(const char *compositionIdentifier, const char *nodeIdentifier) override;

private:
	void add(std::string line);
	mutable std::mutex mutex;
	std::vector<std::string> lines;
	std::set<std::string> watched;
};

extern "C" {

/// True while the state's runtime state has the null sink (or there is none):
/// every report below would be dropped and no port data is wanted, so a
/// caller may skip them, and the summaries they would need, altogether.
bool zelIsTelemetryQuiet(CompositionState *compositionState);

/// Each reports to the sink of the state's runtime state; a NULL state or
/// runtime state reports nothing (and zelShouldSendPortDataTelemetry gives false).
bool zelShouldSendPortDataTelemetry(CompositionState *compositionState, const char *portIdentifier);
void zelSendEventFinished(CompositionState *compositionState, uint64_t eventId);
void zelSendEventDropped(CompositionState *compositionState, const char *portIdentifier);
void zelSendOutputPortsUpdated(CompositionState *compositionState, const char *portIdentifier, bool sentEvent, bool sentData, const char *dataSummary);
void zelSendInputPortsUpdated(CompositionState *compositionState, const char *portIdentifier, bool receivedEvent, bool receivedData, const char *dataSummary);
void zelSendNodeExecutionStarted(CompositionState *compositionState, const char *nodeIdentifier);
void zelSendNodeExecutionFinished(CompositionState *compositionState, const char *nodeIdentifier);

}
