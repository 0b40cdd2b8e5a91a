// A layer that reaches sideways.
#include "statusmap/statusmap.h"
#include "utility/utycall.h"
