#include "ZelListClasses.h"

ZEL_LIST_MAKER(3, ZelLayer)
