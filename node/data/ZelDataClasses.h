#pragma once
/**
 * Data classes: share a value, hold a value until told, summarise a value as
 * text, compare two integers, detect when one real drops below or rises above
 * another. Entry points follow the node-class contract (ZelNodeClass.h); the
 * became-less/greater classes keep a boolean scalar in their slot.
 */

#include "ZelBoolean.h"
#include "ZelColor.h"
#include "ZelInteger.h"
#include "ZelReal.h"
#include "ZelText.h"

extern "C" {

void zel_data_share_ZelText__nodeEvent(ZelText value, ZelText *sameValue);
void zel_data_share_ZelReal__nodeEvent(ZelReal value, ZelReal *sameValue);
void zel_data_share_ZelInteger__nodeEvent(ZelInteger value, ZelInteger *sameValue);
void zel_data_share_ZelColor__nodeEvent(ZelColor value, ZelColor *sameValue);

void zel_data_hold2_ZelReal__nodeEvent(bool update, ZelReal value, bool valueEvent, ZelReal *heldValue);
void zel_data_hold2_ZelText__nodeEvent(bool update, ZelText value, bool valueEvent, ZelText *heldValue);

void zel_data_summarize_ZelInteger__nodeEvent(ZelInteger value, ZelText *summary);
void zel_data_summarize_ZelText__nodeEvent(ZelText value, ZelText *summary);
void zel_data_summarize_ZelReal__nodeEvent(ZelReal value, ZelText *summary);

void zel_data_isGreaterThan_ZelInteger__nodeEvent(ZelInteger a, ZelInteger b, ZelBoolean *greaterThan);
/// |a| > b.
void zel_data_isMagnitudeGreaterThan_ZelInteger__nodeEvent(ZelInteger a, ZelInteger b, ZelBoolean *greaterThan);
void zel_data_isLessThan_ZelInteger__nodeEvent(ZelInteger a, ZelInteger b, ZelBoolean *lessThan);

bool zel_data_becameLessThan_ZelReal__nodeInstanceInit(void);
void zel_data_becameLessThan_ZelReal__nodeInstanceEvent(bool *slot, ZelReal a, bool aEvent, ZelReal b, bool bEvent,
														bool *becameLessThan);
bool zel_data_becameGreaterThan_ZelReal__nodeInstanceInit(void);
void zel_data_becameGreaterThan_ZelReal__nodeInstanceEvent(bool *slot, ZelReal a, bool aEvent, ZelReal b, bool bEvent,
														   bool *becameGreaterThan);

}
