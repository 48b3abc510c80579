#include <windows.h>

// Placeholder entry until the shell lands.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
