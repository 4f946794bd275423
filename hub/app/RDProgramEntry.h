#pragma once
// The program's entry, as the platform's programs have it: main hands it the command line.
#include "win32compat/Windows.h"

int wWinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showState);
