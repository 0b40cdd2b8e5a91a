// Placeholders of frame operations not written yet; each group goes when its
// real file lands. This file must be gone before the agent ships.
#include "frame/mainframe.h"

