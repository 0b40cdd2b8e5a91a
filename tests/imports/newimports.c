/* A program that imports a Vista function that the headers guard and an XP
   function that they leave unguarded: the import check must refuse both. */
#define _WIN32_WINNT 0x0600
#include <windows.h>

int main(void)
{
    return (int)(GetTickCount64() & 1) + (AddVectoredExceptionHandler(0, NULL) != NULL);
}
