/*
 * Folds the inputs an event reached into two flags, from which each output's event is then
 * decided; walls set neither flag.
 */
#include "ZelRuntimeOutputEvents.h"
#include "ZelRuntimeContexts.h"

namespace zel::runtime
{

void InputHits::add(int eventBlocking, bool hit)
{
	if (!hit)
		return;
	if (eventBlocking == ZelPortEventBlocking_None)
		throughNone = true;
	else if (eventBlocking == ZelPortEventBlocking_Door)
		throughDoor = true;
}

bool outputCarriesEvent(InputHits hits, bool classFlag)
{
	if (hits.throughNone)
		return true;
	return hits.throughDoor && classFlag;
}

}
