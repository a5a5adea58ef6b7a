// A small host program built against an installed libVelquin2 (headers and
// pkg-config file of the prefix): it calls the library through its public
// header and prints the answer.
#include <stdio.h>

#include <Platform_Lib/Graphics/Scale.h>

int main()
{
    rect_t a = {0, 0, 100, 50};
    rect_t b = {40, 10, 200, 200};
    rect_t out;
    GetIntersectRect(&out, &a, &b);
    Scale::SetCoeff(1280, 1920, 720, 1080);
    printf("%d %d %d %d %d\n", out.x, out.y, out.w, out.h, Scale::AdjustX(100));
    return 0;
}
