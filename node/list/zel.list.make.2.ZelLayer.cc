#include "ZelListClasses.h"

ZEL_LIST_MAKER(2, ZelLayer)
