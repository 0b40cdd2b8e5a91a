// A layer that reaches down only.
#include "app/base/text.h"
#include "statusmap/statusmap.h"
#include <windows.h>
