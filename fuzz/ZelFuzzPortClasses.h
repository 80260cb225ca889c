#pragma once
/**
 * The node classes of the port-value fuzz target's graph
 * (fixtures/ports.composition): each takes one input of one port type and
 * writes its summary nowhere (reading the value is the point), and a pulse
 * that fires a text. The handle type with the pointer form is the engine
 * tests' TestHandle. Any thread.
 */

#include "ZelColor.h"
#include "ZelDictionary_ZelText_ZelReal.h"
#include "ZelLifecycleTestClasses.h"
#include "ZelList_ZelReal.h"
#include "ZelList_ZelText.h"
#include "ZelPoint2d.h"
#include "ZelReal.h"
#include "ZelText.h"
#include "ZelTime.h"
#include "ZelUrl.h"

extern "C" {

void fz_real__nodeEvent(ZelReal value);
void fz_text__nodeEvent(ZelText value);
void fz_reals__nodeEvent(ZelList_ZelReal value);
void fz_color__nodeEvent(ZelColor value);
void fz_handle__nodeEvent(TestHandle value);
void fz_dictionary__nodeEvent(ZelDictionary_ZelText_ZelReal value);
void fz_point__nodeEvent(ZelPoint2d value);
void fz_url__nodeEvent(ZelUrl value);
void fz_texts__nodeEvent(ZelList_ZelText value);
void fz_time__nodeEvent(ZelTime value);
void fz_pulse__nodeEvent(void (*fired)(ZelText));

}
