// Board parameters that the kernel publishes as files under
// "/sys/moventa_boards/pcb_enum", read into a table at start-up.
#pragma once

#include <cstdint>

struct pcb_enum_t {
    uint64_t value;
    char* name; // heap copy of the parameter's file name; null ends the table
};
#if defined(__arm__) || defined(__mips__)
static_assert(sizeof(pcb_enum_t) == 16, "pcb_enum_t is 16 bytes on the target");
#endif

// The program's table, filled by pcb_enum_init (null until then).
extern pcb_enum_t* g_pcb_enum;

// Fills the program's table; returns 0.
int pcb_enum_init();
// Reads every parameter into a new table at *out (terminated by {0, null});
// with a null out it only prints them. 0, or -1 when the folder is missing
// or memory runs out.
int pcb_enum_parse(pcb_enum_t** out);
// Frees a table made by pcb_enum_parse.
void pcb_enum_free(pcb_enum_t* table);
