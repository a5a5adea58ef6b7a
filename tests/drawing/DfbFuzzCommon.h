// The drawing fuzz targets' IDirectFB: DirectFB's headless dummy system,
// made on the first call and handed to the drawing layer (its global dfb),
// kept until the process ends as in the TV application. DirectFB installs
// no signal handlers of its own, so that a crash reaches the sanitizer and
// libFuzzer. `prepare` runs once on the new instance (to replace one of its
// functions, say).
#pragma once

#include <directfb.h>
#include <stdlib.h>

#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"

inline IDirectFB* FuzzDirectFB(void (*prepare)(IDirectFB*) = nullptr)
{
    static IDirectFB* d = [prepare] {
        setenv("DFBARGS", "system=dummy,quiet,mode=1280x720,no-sighandler", 1);
        int argc = 1;
        char arg0[] = "velquin-fuzz";
        char* argvBuf[] = {arg0, nullptr};
        char** argv = argvBuf;
        IDirectFB* made = nullptr;
        if (DirectFBInit(&argc, &argv) != DFB_OK || DirectFBCreate(&made) != DFB_OK)
            abort();
        dfb = made;
        if (prepare)
            prepare(made);
        return made;
    }();
    return d;
}
