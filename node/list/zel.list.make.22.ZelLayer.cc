#include "ZelListClasses.h"

ZEL_LIST_MAKER(22, ZelLayer)
