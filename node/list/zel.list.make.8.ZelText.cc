#include "ZelListClasses.h"

ZEL_LIST_MAKER(8, ZelText)
