// Test build only: where the record of the program's renderer calls goes.
#pragma once

#include <cstdio>

// One line per renderer call the program makes; null records nothing.
extern FILE* g_rendererLog;
