#pragma once
/**
 * Event classes: pass only the first event, pass an event when a boolean or a
 * text changes, pass a list only when it has items, pass an event on, spin a
 * new event off, fire once at start, fire on every display refresh. Entry
 * points follow the node-class contract (ZelNodeClass.h); instance slots hold
 * counted blocks (the display-refresh class's is the display refresh itself).
 */

#include "ZelBoolean.h"
#include "ZelList_ZelText.h"
#include "ZelReal.h"
#include "ZelText.h"

extern "C" {

void *zel_event_allowFirst__nodeInstanceInit(void);
void zel_event_allowFirst__nodeInstanceEvent(void **slot, bool event, bool reset, bool *firstEvent);
void zel_event_allowFirst__nodeInstanceFini(void **slot);

void *zel_event_becameFalse2__nodeInstanceInit(void);
void zel_event_becameFalse2__nodeInstanceEvent(void **slot, ZelBoolean value, bool valueEvent, bool *becameFalse);
void zel_event_becameFalse2__nodeInstanceFini(void **slot);

void *zel_event_becameTrue__nodeInstanceInit(void);
void zel_event_becameTrue__nodeInstanceEvent(void **slot, ZelBoolean value, bool valueEvent, bool *becameTrue);
void zel_event_becameTrue__nodeInstanceFini(void **slot);

void *zel_event_changed2_ZelText__nodeInstanceInit(void);
void zel_event_changed2_ZelText__nodeInstanceEvent(void **slot, ZelText value, bool valueEvent, bool *changed);
void zel_event_changed2_ZelText__nodeInstanceFini(void **slot);

void zel_event_emptyList_ZelText__nodeEvent(ZelList_ZelText list, bool listEvent, ZelList_ZelText *nonEmptyList,
											bool *nonEmptyListEvent);

void zel_event_share__nodeEvent(bool event, bool *sameEvent);

void zel_event_spinOffEvent2__nodeEvent(bool fire, void (*spunOff)(void));

void *zel_event_fireOnStart__nodeInstanceInit(void);
void zel_event_fireOnStart__nodeInstanceTriggerStart(void **slot, void (*started)(void));
void zel_event_fireOnStart__nodeInstanceEvent(void **slot, void (*started)(void));
void zel_event_fireOnStart__nodeInstanceFini(void **slot);

void *zel_event_fireOnDisplayRefresh__nodeInstanceInit(void);
void zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStart(void **slot, void (*requestedFrame)(ZelReal));
void zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStop(void **slot);
void zel_event_fireOnDisplayRefresh__nodeInstanceEvent(void **slot, void (*requestedFrame)(ZelReal));
void zel_event_fireOnDisplayRefresh__nodeInstanceFini(void **slot);

}
