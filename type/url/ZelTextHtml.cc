#include "ZelTextHtml.h"

#include "ZelModuleLog.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <cstring>
#include <mutex>
#include <string>

namespace
{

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

}

extern "C" ZelText ZelText_removeHtml(ZelText html)
{
	if (!html)
		return nullptr;
	if (!strpbrk(html, "<&"))
		return ZelText_make(html);

	initializeParser();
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
