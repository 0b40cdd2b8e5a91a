// A base header that reaches up.
#pragma once
#include "app/base/str.h"
#include "statusmap/statusmap.h"
