#pragma once
// What the tests of the top level's graph areas share: the description with
// its area files, a wrong transcription with the record it is refused at, a
// node's index by identifier, and the runs read back from the telemetry of the
// top level over its recording doubles.

#include "ZelGeneratorRun.h"
#include "ZelTopLevelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zel::test
{

/// The top level's description, then its continuation files in the order the generator reads them.
inline std::vector<std::string> topFiles()
{
	std::vector<std::string> files = {QOBA_TOP_DESCRIPTION};
	std::string with = QOBA_TOP_WITH;
	for (size_t at = with.find("--with "); at != std::string::npos; at = with.find("--with ", at))
	{
		at += 7;
		size_t end = with.find(' ', at);
		files.push_back(with.substr(at, end == std::string::npos ? std::string::npos : end - at));
	}
	return files;
}

/// A wrong transcription: `find`'s first occurrence in an area file replaced by `replace`.
struct GraphMutation
{
	const char *name;
	const char *find;
	const char *replace;
	const char *message;       // after "<file>:<line>: error: "
	const char *at = nullptr;  // the record the message names, when not the mutated one
};

/// The index of the top level's node `identifier` (a test failure when there is none).
inline uint64_t topNodeIndex(const std::string &identifier)
{
	for (uint64_t n = 0; n < qoba_top::composition.nodeCount; ++n)
		if (identifier == qoba_top::composition.nodes[n].identifier)
			return n;
	ADD_FAILURE() << "no node " << identifier;
	return 0;
}

/// The telemetry records since the last clear that start with `prefix`, without it.
inline std::vector<std::string> recordsStartingWith(TopLevelComposition &c, const std::string &prefix)
{
	std::vector<std::string> out;
	for (const std::string &line : c.sink->records())
		if (line.rfind(prefix, 0) == 0)
			out.push_back(line.substr(prefix.size()));
	return out;
}

/// The nodes that ran, in the order they started.
inline std::vector<std::string> startedNodes(TopLevelComposition &c) { return recordsStartingWith(c, "started Top "); }

/// The events reported finished.
inline size_t finishedEventCount(TopLevelComposition &c) { return recordsStartingWith(c, "eventFinished Top ").size(); }

}  // namespace zel::test
