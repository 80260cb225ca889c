#include "ZelListClasses.h"

ZEL_LIST_MAKER(5, ZelUiTheme)
