// Consistency checks of the update screen's platform layer. They print the
// expression with the source name, line and function of the check, as the
// sources have always reported them, and end the program.
#pragma once

[[noreturn]] void fp_assert_fail(const char* expr, const char* source, int line,
                                 const char* function);

#define FP_ASSERT(cond, source, line, function)                                                    \
    ((cond) ? static_cast<void>(0) : fp_assert_fail(#cond, source, line, function))
