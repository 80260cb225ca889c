#include "ZelListClasses.h"

ZEL_LIST_MAKER(9, ZelLayer)
