/*
 * Makes the summary of each incoming value and frees it at once, since building the string is what
 * forces the value to be read. The functions share no state, and C linkage keeps their symbol
 * names unmangled.
 */
#include "ZelFuzzPortClasses.h"

#include <cstdlib>

extern "C" {

void fz_real__nodeEvent(ZelReal value) { free(ZelReal_getSummary(value)); }
void fz_text__nodeEvent(ZelText value) { free(ZelText_getSummary(value)); }
void fz_reals__nodeEvent(ZelList_ZelReal value) { free(ZelList_ZelReal_getSummary(value)); }
void fz_color__nodeEvent(ZelColor value) { free(ZelColor_getSummary(value)); }
void fz_handle__nodeEvent(TestHandle value) { free(TestHandle_getSummary(value)); }
void fz_dictionary__nodeEvent(ZelDictionary_ZelText_ZelReal value) { free(ZelDictionary_ZelText_ZelReal_getSummary(value)); }
void fz_point__nodeEvent(ZelPoint2d value) { free(ZelPoint2d_getSummary(value)); }
void fz_url__nodeEvent(ZelUrl value) { free(ZelUrl_getSummary(value)); }
void fz_texts__nodeEvent(ZelList_ZelText value) { free(ZelList_ZelText_getSummary(value)); }
void fz_time__nodeEvent(ZelTime value) { free(ZelTime_getSummary(value)); }
// The empty body leaves the callback uncalled, so no text is sent from here.
void fz_pulse__nodeEvent(void (*)(ZelText)) {}

}
