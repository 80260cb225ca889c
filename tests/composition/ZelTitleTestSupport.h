#pragma once
// The title test parent (two title nodes over the real node classes) on a
// runtime state of its own, set up as the runtime sets up a composition, with
// a recording telemetry sink; fires file names and limits and reads titles.

#include "titleparent.h"
#include "title.h"
#include "ZelTestRuntime.h"
#include "ZelTitleTestClasses.h"

#include "ZelHeap.h"
#include "ZelList_ZelText.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeState.h"

#include <optional>
#include <string>
#include <vector>

class TitleParent : public TestRuntime
{
public:
	TitleParent()
	{
		test_title_classes::clearShown();
		TestTitleParent__bindRuntimeState(&runtime);
		text_qOCreateTitleFromFile__bindRuntimeState(&runtime);
		state = zelCreateCompositionState(&runtime, "Top");
		title1 = zelCreateCompositionState(&runtime, "Top/Title1");
		title2 = zelCreateCompositionState(&runtime, "Top/Title2");
		TestTitleParent__compositionAddNodeMetadata(state);
		zelInitContextForTopLevelComposition(state, true, 0);
		TestTitleParent__compositionPerformDataOnlyTransmissions(state);
		TestTitleParent__installTriggerFunctions(state);
	}
	~TitleParent()
	{
		settle();
		zelFiniContextForTopLevelComposition(state);
		zelFreeCompositionState(title2);
		zelFreeCompositionState(title1);
		zelFreeCompositionState(state);
		text_qOCreateTitleFromFile__bindRuntimeState(nullptr);
		TestTitleParent__bindRuntimeState(nullptr);
	}

	/// Fires a file name (nullopt: a file name without value) into Title1 (or Title2).
	static void name(const std::optional<std::string> &filename, bool second = false)
	{
		ZelText text = filename ? ZelText_make(filename->c_str()) : nullptr;
		ZelText_retain(text);
		if (second)
			Top__TestTitleParent__Name2__fired(text);
		else
			Top__TestTitleParent__Name__fired(text);
		ZelText_release(text);
	}
	/// A file name and a limit into Title1 in one event.
	static void pair(const std::string &filename, long long maxChars)
	{
		std::string entry = filename + "|" + std::to_string(maxChars);
		ZelText text = ZelText_make(entry.c_str());
		ZelText_retain(text);
		Top__TestTitleParent__Pair__fired(text);
		ZelText_release(text);
	}
	static void limit(long long maxChars) { Top__TestTitleParent__Limit__fired(maxChars); }
	static void poke() { Top__TestTitleParent__Poke__pulsed(); }

	static std::string text(CompositionState *s, const char *port)
	{
		const char *t = *static_cast<const char **>(zelGetDataForPort(s, port));
		return t ? t : "(null)";
	}
	std::string title(int which = 1) { return text(state, which == 1 ? "Title1:Title" : "Title2:Title"); }
	/// Whether the last run of an instance delivered an event to its Title.
	bool titleEvent(CompositionState *instance) { return zelGetNodeContextOutputEvent(zelGetCompositionContext(instance), 0); }

	/// Nodes that some event still holds, as "<composition>:<index>".
	std::vector<std::string> heldNodes()
	{
		std::vector<std::string> held;
		const std::pair<CompositionState *, size_t> compositions[] = {{state, test_titleparent::composition.nodeCount},
																	  {title1, text_qOCreateTitleFromFile::composition.nodeCount},
																	  {title2, text_qOCreateTitleFromFile::composition.nodeCount}};
		for (const auto &[s, count] : compositions)
			for (uint64_t n : heldNodesOf(s, count))
				held.push_back(std::string(s->compositionIdentifier) + ":" + std::to_string(n));
		return held;
	}

	CompositionState *state = nullptr;
	CompositionState *title1 = nullptr;
	CompositionState *title2 = nullptr;
};
