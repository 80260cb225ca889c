#pragma once
/**
 * The output-event rule: which outputs of a node carry the event after the
 * node ran. The runtime applies it after every node execution
 * (zelSetOutputEventsAfterNodeExecution) and the node-class tests check
 * classes against it. Pure functions; any thread.
 *
 *   InputHits hits;
 *   hits.add(ZelPortEventBlocking_Door, true);
 *   bool carries = outputCarriesEvent(hits, classSetTheFlag);
 */

#include "ZelRuntimeContexts.h"

namespace zel::runtime
{

/// Through which kinds of input an event reached a node.
struct InputHits
{
	bool throughNone = false;
	bool throughDoor = false;

	/// Notes one input: its event blocking (a ZelPortEventBlocking) and whether the event reached it.
	void add(int eventBlocking, bool hit)
	{
		if (!hit)
			return;
		if (eventBlocking == ZelPortEventBlocking_None)
			throughNone = true;
		else if (eventBlocking == ZelPortEventBlocking_Door)
			throughDoor = true;
	}
};

/// The event of one output: every output carries it when it came through an
/// input with blocking none; otherwise, when it came through a door, only the
/// outputs whose flag the class set; through walls alone (or nowhere), none.
inline bool outputCarriesEvent(InputHits hits, bool classFlag)
{
	if (hits.throughNone)
		return true;
	return hits.throughDoor && classFlag;
}

}
