#include "engine/VerticalLayoutGroup.h"
