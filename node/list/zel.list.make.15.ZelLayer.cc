#include "ZelListClasses.h"

ZEL_LIST_MAKER(15, ZelLayer)
