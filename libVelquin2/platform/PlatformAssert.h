// Ends the program the way a failed assert() does, with the expression,
// source name, line and function text the platform modules give; kept in
// every build, NDEBUG or not.
#pragma once

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

[[noreturn]] inline void platform_assert_fail(const char* expression, const char* source,
                                              unsigned line, const char* function)
{
    fflush(stdout);
    fprintf(stderr, "%s: %s:%u: %s: Assertion `%s' failed.\n", program_invocation_short_name,
            source, line, function, expression);
    abort();
}
