#include "ZelListClasses.h"

ZEL_LIST_MAKER(6, ZelLayer)
