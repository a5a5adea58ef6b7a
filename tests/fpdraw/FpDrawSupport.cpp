// Fixture of the drawing-layer tests: flashpane's device models attached once.
#include "FpDrawSupport.h"

FpDrawModels& Models()
{
    static FpDrawModels* models = [] {
        FpDrawModels* m = new FpDrawModels();
        sim::Attach("/dev/auth", &m->auth);
        sim::Attach("/dev/se0", &m->engine);
        sim::Attach("/dev/gdma0", &m->gdma);
        pli_init();
        se_open();
        DG_Init();
        return m;
    }();
    return *models;
}
