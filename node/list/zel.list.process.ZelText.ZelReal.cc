#include "ZelListEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_list_process_ZelText_ZelReal, "Process List", "1.0.1",
				  ",\"node\":{\"exampleCompositions\":[]},\"specializedModule\":{\"specializedTypes\":"
				  "{\"ZelGenericType1\":\"ZelText\",\"ZelGenericType2\":\"ZelReal\"},"
				  "\"genericModule\":\"zel.list.process\"}")

namespace
{
struct Process
{
	ZelInteger position;      ///< of the item out for processing, from 1; 0 when idle
	ZelInteger count;         ///< items in the list being processed
	ZelList_ZelText list;     ///< retained while a run lasts
	ZelList_ZelReal results;  ///< retained while a run lasts; absent when idle
	/// Answers still to come to items that an earlier, replaced run asked for:
	/// they arrive first (the item events run in the order they were fired, and
	/// none is dropped, not even in a pause) and are not this run's.
	ZelInteger staleAnswers;
};

// Forgets the run, releasing what it held.
void endRun(Process *state)
{
	ZelList_ZelText list = state->list;
	ZelList_ZelReal results = state->results;
	state->list = nullptr;
	state->results = nullptr;
	state->position = 0;
	state->count = 0;
	ZelList_ZelText_release(list);
	ZelList_ZelReal_release(results);
}
}

extern "C" void *zel_list_process_ZelText_ZelReal__nodeInstanceInit(void)
{
	return zel::node::newInstanceBlock<Process>("zel.list.process.ZelText.ZelReal", 30, "context");
}

extern "C" void zel_list_process_ZelText_ZelReal__nodeInstanceTriggerStart(void **slot)
{
	if (Process *state = zel::node::blockIn<Process>(slot))
	{
		endRun(state);
		state->staleAnswers = 0;
	}
}

extern "C" void zel_list_process_ZelText_ZelReal__nodeInstanceEvent(ZelList_ZelText fire, bool fireEvent, ZelReal processedItem,
																	bool processedItemEvent, void (*processedList)(ZelList_ZelReal),
																	void (*processItem)(ZelText), void **slot)
{
	Process *state = zel::node::blockIn<Process>(slot);
	if (!state)
		return;
	// A fire while a run is under way replaces the run: the new list is
	// walked from its first item, and the answer to the item the old run is
	// waiting for is let pass when it comes.
	if (fireEvent && state->results)
	{
		++state->staleAnswers;
		endRun(state);
	}
	if (fireEvent)
	{
		const ZelInteger count = static_cast<ZelInteger>(ZelListGetCount_ZelText(fire));
		if (count < 1)
		{
			ZelList_ZelReal empty = ZelListCreate_ZelReal();
			ZelList_ZelReal_retain(empty);
			processedList(empty);
			ZelList_ZelReal_release(empty);
			return;
		}
		ZelList_ZelText_retain(fire);
		state->list = fire;
		state->count = count;
		state->results = ZelListCreate_ZelReal();
		ZelList_ZelReal_retain(state->results);
		state->position = 1;
		processItem(ZelListGetValue_ZelText(fire, 1));
	}
	if (processedItemEvent && state->staleAnswers > 0)
	{
		--state->staleAnswers;
		return;
	}
	if (processedItemEvent && state->results && state->position <= state->count)
	{
		ZelListAppendValue_ZelReal(state->results, processedItem);
		++state->position;
		// The held list may have been emptied or shortened by its owner meanwhile: what is left of it ends the run.
		const ZelInteger left = static_cast<ZelInteger>(ZelListGetCount_ZelText(state->list));
		if (state->position > state->count || state->position > left)
		{
			ZelList_ZelReal results = state->results;
			ZelList_ZelReal_retain(results);
			processedList(results);
			endRun(state);
			ZelList_ZelReal_release(results);
		}
		else
			processItem(ZelListGetValue_ZelText(state->list, static_cast<uint64_t>(state->position)));
	}
}

extern "C" void zel_list_process_ZelText_ZelReal__nodeInstanceFini(void **slot)
{
	if (Process *state = zel::node::blockIn<Process>(slot))
		endRun(state);
}
