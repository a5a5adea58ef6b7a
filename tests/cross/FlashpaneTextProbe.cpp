// flashpane's reduced text renderer linked statically, as flashpane is:
// opens the font named on the command line, measures "A" and renders its
// glyph. Prints "width rows columns ink" and exits 0 when all are there.
#include <stdio.h>

#include "freetypeRenderer.h"
#include "render.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    FontRenderer renderer(argv[1]);
    if (!renderer.HasEngine())
        return 1;
    char text[] = "A";
    const int width = renderer.TextWidth(text, CHARSET_UTF8, -1, 0, 16384, nullptr);

    RenderEngine* engine = RenderEngine::GetInstance(argv[1]);
    if (engine == nullptr)
        return 1;
    OTF_Glyph glyph = {};
    unsigned code = 'A';
    engine->getGlyphID(&glyph, 1, &code);
    FT_GlyphRec_* g = nullptr;
    engine->getGlyph(glyph, &g, true, 0);
    unsigned rows = 0, columns = 0;
    unsigned long ink = 0;
    if (g != nullptr && g->format == FT_GLYPH_FORMAT_BITMAP) {
        const FT_Bitmap& bm = reinterpret_cast<FT_BitmapGlyph>(g)->bitmap;
        rows = bm.rows;
        columns = bm.width;
        for (unsigned y = 0; y < bm.rows; ++y) {
            for (unsigned x = 0; x < bm.width; ++x)
                ink += bm.buffer[y * bm.pitch + x];
        }
    }
    engine->releaseGlyph(g);
    RenderEngine::DeleteInstance(&engine);
    printf("%d %u %u %lu\n", width, rows, columns, ink);
    return width > 0 && rows > 0 && columns > 0 && ink > 0 ? 0 : 1;
}
