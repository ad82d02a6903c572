#include "engine/ui/VerticalLayoutGroup.h"
