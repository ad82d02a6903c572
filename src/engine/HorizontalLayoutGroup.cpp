#include "engine/HorizontalLayoutGroup.h"
