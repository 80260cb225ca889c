#include "ZelTextHtml.h"

#include "ZelModuleLog.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace
{

/// Whether libxml2 reported an error on this thread since this was last cleared.
bool &errorReported()
{
	thread_local bool reported = false;
	return reported;
}

/// The fragments stripped last and their texts (none when the parser made no
/// document): a fragment that comes again, such as a summary made every frame,
/// isn't parsed again. Only fragments that parsed without an error are kept,
/// so that each error is still logged whenever it happens.
class Stripped
{
public:
	bool find(const char *html, std::optional<std::string> *text)
	{
		std::lock_guard<std::mutex> lock(mutex);
		for (auto entry = entries.begin(); entry != entries.end(); ++entry)
			if (entry->first == html)
			{
				*text = entry->second;
				if (entry != entries.begin())
				{
					auto found = std::move(*entry);
					entries.erase(entry);
					entries.push_front(std::move(found));
				}
				return true;
			}
		return false;
	}
	void keep(const char *html, const std::optional<std::string> &text)
	{
		std::lock_guard<std::mutex> lock(mutex);
		entries.emplace_front(html, text);
		if (entries.size() > capacity)
			entries.pop_back();
	}

private:
	static constexpr size_t capacity = 32;
	std::mutex mutex;
	std::deque<std::pair<std::string, std::optional<std::string>>> entries;
};

Stripped &stripped()
{
	static Stripped *made = new Stripped;  // never destroyed: texts may be stripped during exit
	return *made;
}

#if LIBXML_VERSION >= 21200
void ZelXmlError(void *, const xmlError *error)
#else
void ZelXmlError(void *, xmlErrorPtr error)
#endif
{
	if (!error)
		return;
	std::string message = error->message ? error->message : "";
	if (!message.empty() && message.back() == '\n')
		message.pop_back();
	ZEL_LOG_ERROR("%s (line %i)", message.c_str(), error->line);
	errorReported() = true;
}

void initializeParser()
{
	static std::once_flag once;
	std::call_once(once, []
	{
		xmlInitParser();
		// The hook is per thread in libxml2: this sets it for threads made from
		// now on; each thread that strips HTML also sets it for itself.
		xmlThrDefSetStructuredErrorFunc(nullptr, ZelXmlError);
	});
	thread_local bool hookInstalled = false;
	if (!hookInstalled)
	{
		xmlSetStructuredErrorFunc(nullptr, ZelXmlError);
		hookInstalled = true;
	}
}

// The parser is ready, and the hook installed, when the program loads.
const bool parserInitializedAtLoad = (initializeParser(), true);

/// The text content of `html` as libxml2's HTML parser reads it, style and script left out.
ZelText strip(ZelText html)
{
	htmlDocPtr document = htmlReadDoc(reinterpret_cast<const xmlChar *>(html), "", "UTF-8",
									  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
	if (!document)
		return nullptr;
	ZelText result = nullptr;
	xmlXPathContextPtr context = xmlXPathNewContext(document);
	if (context)
	{
		xmlXPathObjectPtr found = xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>("//style|//script"), context);
		if (found)
		{
			xmlNodeSetPtr nodes = found->nodesetval;
			if (nodes)
			{
				// Unlink every node first, then free them: a node of the set may lie
				// inside another, and unlinking makes each a tree of its own.
				for (int i = 0; i < nodes->nodeNr; ++i)
					if (nodes->nodeTab[i] && nodes->nodeTab[i]->type != XML_NAMESPACE_DECL)
						xmlUnlinkNode(nodes->nodeTab[i]);
				for (int i = 0; i < nodes->nodeNr; ++i)
				{
					xmlNodePtr node = nodes->nodeTab[i];
					nodes->nodeTab[i] = nullptr;
					if (node && node->type != XML_NAMESPACE_DECL)
						xmlFreeNode(node);
				}
			}
			xmlChar *content = xmlNodeGetContent(xmlDocGetRootElement(document));
			result = ZelText_make(reinterpret_cast<const char *>(content));
			xmlFree(content);
			xmlXPathFreeObject(found);
		}
		xmlXPathFreeContext(context);
	}
	xmlFreeDoc(document);
	return result;
}

}

extern "C" ZelText ZelText_removeHtml(ZelText html)
{
	if (!html)
		return nullptr;
	if (!strpbrk(html, "<&"))
		return ZelText_make(html);
	std::optional<std::string> known;
	if (stripped().find(html, &known))
		return known ? ZelText_make(known->c_str()) : nullptr;

	initializeParser();
	errorReported() = false;
	ZelText result = strip(html);
	if (!errorReported())
		stripped().keep(html, result ? std::optional<std::string>(result) : std::nullopt);
	return result;
}
