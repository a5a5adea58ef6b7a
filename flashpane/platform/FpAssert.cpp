// Consistency checks of the update screen's platform layer: the message and
// the end of the program.
#include "FpAssert.h"

#include <cstdio>
#include <cstdlib>

void fp_assert_fail(const char* expr, const char* source, int line, const char* function)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", source, line, function, expr);
    std::abort();
}
