#pragma once
/**
 * HTML stripping: the plain text of an HTML fragment, such as a value's summary.
 *
 * Uses libxml2's HTML parser. When the program loads, the parser is
 * initialised and every error libxml2 reports, on any thread, becomes an
 * "Error: <message> (line <n>)" log line.
 */

#include "ZelText.h"

extern "C" {

/// The text content of the parsed fragment, with style and script elements
/// dropped and character references resolved; a new text. A text without "<"
/// and "&" is copied without parsing. NULL gives NULL, and so does a fragment
/// the parser cannot make into a document. A fragment stripped lately without
/// an error is answered again without parsing (a summary made every frame). Any thread.
ZelText ZelText_removeHtml(ZelText html);

}
