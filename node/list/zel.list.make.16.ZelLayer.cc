#include "ZelListClasses.h"

ZEL_LIST_MAKER(16, ZelLayer)
