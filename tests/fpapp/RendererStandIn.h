// Test build only: a stand-in of the text renderer that records what the
// program asks of it and draws nothing, until the renderer is built here.
#pragma once

#include <cstdio>

// Where the stand-in writes one line per call; null writes nothing.
extern FILE* g_rendererLog;
