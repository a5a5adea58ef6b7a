// A host program made of the stand-in host and libVelquin2 only: it links
// with --no-allow-shlib-undefined and loads with every symbol bound.
#include <stdio.h>

int main()
{
    puts("host link ok");
    return 0;
}
