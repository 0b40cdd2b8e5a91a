// How the frame gets its array of extra-item records. Tests point the seam at
// an allocator that fails; the program never changes it.
#pragma once
#include "frame/mainframe.h"

typedef CExMenuItem* (*PFN_AllocExMenu)(int nCount);
extern PFN_AllocExMenu g_pfnAllocExMenu;

// The program's allocator: nCount records, or null when memory is short.
CExMenuItem* AllocExMenu(int nCount);
