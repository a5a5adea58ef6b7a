// The glyph engine over FreeType and libotf: glyph ids, shaping, glyph
// bitmaps and their cache.
#include "freetypeRenderer.h"

#include <fcntl.h>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RegularFile.h"
#include "render.h"
#ifndef VQ_FLASHPANE
#include "codepage.h" // Arabic joining classes
#endif

RenderEngine* RenderEngine::m_MBFPtr = nullptr;

namespace
{

// The library loads outlines only; flashpane lets the font's own bitmaps in.
#ifdef VQ_FLASHPANE
const FT_Int32 kLoadFlags = FT_LOAD_DEFAULT;
#else
const FT_Int32 kLoadFlags = FT_LOAD_NO_BITMAP;
#endif

char* CopyPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const size_t n = strlen(path) + 1;
    char* copy = static_cast<char*>(malloc(n));
    if (copy != nullptr)
        memcpy(copy, path, n);
    return copy;
}

// A font file as FreeType reads it from a file it opens itself: mapped into
// memory, unmapped when FreeType closes its stream (the face's end, or a
// face that does not open).
void UnmapFont(FT_Stream stream)
{
    munmap(stream->base, stream->size);
    free(stream);
}

// Face 0 of the font file at path. The file is opened once, without waiting,
// and only a regular file is read: a FIFO or a device put at the path (a
// file a host or an update writes) is refused with a line naming it, and a
// file put there after the check is never read.
FT_Error OpenFace(FT_Library library, const char* path, FT_Face* face)
{
    *face = nullptr;
    const int fd = OpenRegularFile(path, O_RDONLY, "FreetypeRenderer", "no font from it");
    if (fd < 0)
        return FT_Err_Cannot_Open_Resource;
    struct stat st;
    void* base = MAP_FAILED;
    if (fstat(fd, &st) == 0 && static_cast<unsigned long long>(st.st_size) <= SIZE_MAX)
        base = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (base == MAP_FAILED)
        return FT_Err_Cannot_Open_Stream;
    FT_Stream stream = static_cast<FT_Stream>(calloc(1, sizeof(FT_StreamRec)));
    if (stream == nullptr) {
        munmap(base, static_cast<size_t>(st.st_size));
        return FT_Err_Out_Of_Memory;
    }
    stream->base = static_cast<unsigned char*>(base);
    stream->size = static_cast<unsigned long>(st.st_size);
    stream->close = UnmapFont;
    FT_Open_Args args = {};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    return FT_Open_Face(library, &args, 0, face);
}

FT_Render_Mode ModeOf(int style)
{
    return (style & TEXTSTYLE_MONO) != 0 ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
}

} // namespace

// ---- RenderEngine ---------------------------------------------------------

RenderEngine::RenderEngine(char* fontPath)
    : m_FontName(CopyPath(fontPath)), m_Height(24), m_Ascent(0), m_Descent(0), m_ParX(1), m_ParY(1)
{
}

RenderEngine::~RenderEngine()
{
    free(m_FontName);
}

int RenderEngine::SetPAR(int x, int y)
{
    // A ratio with a side of zero or less has no meaning (and would divide
    // by zero in an engine's transform).
    if (x <= 0 || y <= 0)
        return 0;
    m_ParX = x;
    m_ParY = y;
    return 1;
}

void RenderEngine::GlyphStringPostProcessing(OTF_GlyphString*, char, bool, char*) {}

void RenderEngine::BidiReOrder(OTF_GlyphString*) {}

int RenderEngine::getLigatureWidth(unsigned long*, int)
{
    return 1;
}

void RenderEngine::setLanguage(int) {}

int RenderEngine::getEngineType()
{
    return 1;
}

int RenderEngine::GetLineHeight()
{
    return m_Ascent - m_Descent;
}

RenderEngine* RenderEngine::GetInstance(char* fontPath)
{
    printf("-=- create FT engine for %s\n", fontPath != nullptr ? fontPath : "(null)");
    FreetypeRenderer* engine = new (std::nothrow) FreetypeRenderer(fontPath);
    if (engine != nullptr && !engine->IsOpen()) {
        delete engine;
        engine = nullptr;
    }
    return engine;
}

void RenderEngine::DeleteInstance(RenderEngine** p)
{
    if (p == nullptr || *p == nullptr)
        return;
    RenderEngine* engine = *p;
    delete engine;
    if (m_MBFPtr == engine)
        m_MBFPtr = nullptr;
    *p = nullptr;
}

char* RenderEngine::GetFontname()
{
    return m_FontName;
}

// ---- FreetypeRenderer: life and settings ----------------------------------

FreetypeRenderer::FreetypeRenderer(char* fontPath)
    : RenderEngine(fontPath), m_Library(nullptr), m_Face(nullptr), m_Otf(nullptr), m_Buckets(),
      m_EvictCursor(0), m_CacheBytes(0), m_Counters(), m_Spare(), m_SpareCount(0)
{
    m_Transform.xx = m_Transform.yy = 0x10000;
    m_Transform.xy = m_Transform.yx = 0;
    for (uint32_t& code : m_IdCode)
        code = 0xFFFFFFFFu; // no code: slot empty

    m_SavedTransform = m_Transform;
    if (fontPath == nullptr || FT_Init_FreeType(&m_Library) != 0) {
        m_Library = nullptr;
        return;
    }
    if (OpenFace(m_Library, fontPath, &m_Face) != 0) {
        m_Face = nullptr;
        FT_Done_FreeType(m_Library);
        m_Library = nullptr;
        return;
    }
    ChangeHeight(24);
#ifndef VQ_FLASHPANE
    // From the face: the path is not opened a second time.
    m_Otf = OTF_open_ft_face(m_Face);
#endif
}

FreetypeRenderer::~FreetypeRenderer()
{
    while (m_SpareCount > 0)
        free(m_Spare[--m_SpareCount]);
    for (_FreetypeBitmapItem*& head : m_Buckets) {
        while (head != nullptr) {
            _FreetypeBitmapItem* next = head->next;
            free(head->bitmap);
            free(head);
            head = next;
        }
    }
#ifndef VQ_FLASHPANE
    if (m_Otf != nullptr)
        OTF_close(m_Otf);
#endif
    if (m_Face != nullptr)
        FT_Done_Face(m_Face);
    if (m_Library != nullptr)
        FT_Done_FreeType(m_Library);
}

void FreetypeRenderer::ChangeHeight(int height)
{
    // A size the face cannot take (a bitmap font without that strike) keeps
    // the current one, so the cache key keeps naming what is loaded.
    if (m_Face == nullptr || height < 1 || FT_Set_Pixel_Sizes(m_Face, 0, height) != 0)
        return;
    m_Ascent = static_cast<int>(m_Face->size->metrics.ascender >> 6) + 1;
    m_Descent = static_cast<int>(m_Face->size->metrics.descender >> 6) - 1;
    m_Height = height;
}

int FreetypeRenderer::SetPAR(int x, int y)
{
    if (x <= 0 || y <= 0 || m_Face == nullptr || !FT_IS_SCALABLE(m_Face))
        return 0;
    m_Transform.xx = 0x10000;
    m_Transform.xy = 0;
    m_Transform.yx = 0;
    m_Transform.yy = FT_DivFix(y, x);
    return 1;
}

void FreetypeRenderer::setItalic(bool on, long shear)
{
    if (!on) {
        m_Transform = m_SavedTransform;
        return;
    }
    m_SavedTransform = m_Transform;
    FT_Matrix sheared;
    sheared.xx = 0x10000;
    sheared.xy = shear;
    sheared.yx = 0;
    sheared.yy = 0x10000;
    FT_Matrix_Multiply(&m_Transform, &sheared);
    m_Transform = sheared;
}

void FreetypeRenderer::BidiReOrder(OTF_GlyphString*) {}

void FreetypeRenderer::getGlyphID(OTF_Glyph* glyphs, int n, unsigned* codes)
{
    if (glyphs == nullptr || codes == nullptr)
        return;
    const FT_UInt blank = GlyphIdOf(0x20);
    for (int i = 0; i < n; ++i) {
        FT_UInt id = GlyphIdOf(codes[i]);
        glyphs[i].c = static_cast<int>(codes[i]);
        glyphs[i].glyph_id = id != 0 ? id : blank;
    }
}

FT_UInt FreetypeRenderer::GlyphIdOf(unsigned code)
{
    if (m_Face == nullptr)
        return 0;
    const unsigned slot = code % ID_SLOTS;
    if (m_IdCode[slot] != code) {
        m_IdGlyph[slot] = FT_Get_Char_Index(m_Face, code);
        m_IdCode[slot] = code;
    }
    return m_IdGlyph[slot];
}

FreetypeCacheCounters FreetypeRenderer::GetCacheCounters() const
{
    FreetypeCacheCounters counters = m_Counters;
    counters.bytes = m_CacheBytes;
    counters.entries = 0;
    for (const _FreetypeBitmapItem* head : m_Buckets) {
        for (const _FreetypeBitmapItem* item = head; item != nullptr; item = item->next)
            ++counters.entries;
    }
    return counters;
}

FT_Error FreetypeRenderer::face_requester(void*, FT_LibraryRec_* library, void* requestData,
                                          FT_FaceRec_** face)
{
    return OpenFace(library, static_cast<const char*>(requestData), face);
}

// ---- Glyphs ---------------------------------------------------------------

FT_Glyph FreetypeRenderer::LoadGlyph(unsigned glyphId, bool render, FT_Render_Mode mode)
{
    // Every FreeType step is checked: a glyph that fails anywhere, or that
    // does not come out as a bitmap when one was asked for, is no glyph.
    ++m_Counters.loads;
    if (FT_Load_Glyph(m_Face, glyphId, kLoadFlags) != 0)
        return nullptr;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(m_Face->glyph, &glyph) != 0)
        return nullptr;
    // An embedded bitmap (flashpane) cannot be transformed and is used as
    // it is; an outline that fails to transform is no glyph.
    if (glyph->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Glyph_Transform(glyph, &m_Transform, nullptr) != 0) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    if (render) {
        ++m_Counters.renders;
        if (FT_Glyph_To_Bitmap(&glyph, mode, nullptr, 1) != 0 ||
            glyph->format != FT_GLYPH_FORMAT_BITMAP) {
            FT_Done_Glyph(glyph);
            return nullptr;
        }
    }
    return glyph;
}

FT_GlyphRec_* FreetypeRenderer::CachedGlyph(const _FreetypeBitmapItem* item, bool render)
{
    // The engine's own record: library and class stay null, which is how
    // releaseGlyph tells it from FreeType's.
    FT_BitmapGlyph glyph;
    if (m_SpareCount > 0) {
        glyph = m_Spare[--m_SpareCount];
        memset(glyph, 0, sizeof *glyph);
    } else {
        glyph = static_cast<FT_BitmapGlyph>(calloc(1, sizeof(FT_BitmapGlyphRec)));
        if (glyph == nullptr)
            return nullptr;
        ++m_Counters.records;
    }
    glyph->root.advance.x = item->advanceX;
    if (item->bitmap != nullptr || (item->inkless && render)) {
        glyph->root.format = FT_GLYPH_FORMAT_BITMAP;
        glyph->left = item->left;
        glyph->top = item->top;
        glyph->bitmap.rows = item->rows;
        glyph->bitmap.width = item->width;
        glyph->bitmap.pitch = static_cast<int>(item->pitch);
        glyph->bitmap.buffer = item->bitmap;
        const bool mono = item->renderMode == FT_RENDER_MODE_MONO;
        glyph->bitmap.pixel_mode = mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY;
        glyph->bitmap.num_grays = mono ? 2 : 256;
    }
    return &glyph->root;
}

FT_GlyphRec_* FreetypeRenderer::BlankGlyph(unsigned failedId, int style)
{
    // A glyph that cannot be had is measured and drawn as the blank: its
    // advance, no ink. Without a blank either there is no glyph at all.
    const unsigned blank = FT_Get_Char_Index(m_Face, 0x20);
    if (blank == 0 || blank == failedId)
        return nullptr;
    OTF_Glyph g;
    memset(&g, 0, sizeof g);
    g.c = 0x20;
    g.glyph_id = blank;
    FT_GlyphRec_* space = nullptr;
    getGlyph(g, &space, false, style);
    if (space == nullptr)
        return nullptr;
    _FreetypeBitmapItem item;
    memset(&item, 0, sizeof item);
    item.advanceX = static_cast<int32_t>(space->advance.x);
    releaseGlyph(space);
    return CachedGlyph(&item);
}

int FreetypeRenderer::getGlyph(OTF_Glyph glyph, FT_GlyphRec_** out, bool render, int style)
{
    if (out == nullptr)
        return 1;
    *out = nullptr;
    if (m_Face == nullptr)
        return 1;
    const FT_Render_Mode mode = ModeOf(style);
    const int italicKey = static_cast<int>(m_Transform.xy);
    _FreetypeBitmapItem* item =
        findBitmapCache(static_cast<int>(glyph.glyph_id), m_Height, italicKey, mode);
    if (item != nullptr && (item->bitmap != nullptr || item->inkless || !render)) {
        ++m_Counters.hits;
        *out = CachedGlyph(item, render);
        return 1;
    }
    FT_Glyph loaded = LoadGlyph(glyph.glyph_id, render, mode);
    if (loaded == nullptr) {
        *out = BlankGlyph(glyph.glyph_id, style);
        return 1;
    }
    addBitmapCache(static_cast<int>(glyph.glyph_id), loaded, mode);
    *out = loaded;
    return 1;
}

int FreetypeRenderer::getGlyphString(OTF_Glyph* glyphs, int n, FT_GlyphRec_** out, bool render,
                                     int style, bool)
{
    if (glyphs == nullptr || n < 1) {
        if (out != nullptr)
            *out = nullptr;
        return 1;
    }
    return getGlyph(glyphs[0], out, render, style);
}

void FreetypeRenderer::releaseGlyph(FT_GlyphRec_* glyph)
{
    if (glyph != nullptr && glyph->library == nullptr && glyph->clazz == nullptr) {
        if (m_SpareCount < SPARE_RECORDS)
            m_Spare[m_SpareCount++] = reinterpret_cast<FT_BitmapGlyph>(glyph);
        else
            free(glyph);
        return;
    }
    if (glyph != nullptr)
        FT_Done_Glyph(glyph);
}

int FreetypeRenderer::getCharAdvanceX(OTF_Glyph glyph)
{
    FT_GlyphRec_* g = nullptr;
    getGlyph(glyph, &g, false, 0);
    if (g == nullptr)
        return 0;
    const int advance = static_cast<int>(g->advance.x >> 16);
    releaseGlyph(g);
    return advance;
}

int FreetypeRenderer::getStringAdvanceX(OTF_GlyphString* gs)
{
    int total = 0;
    for (int i = 0; gs != nullptr && gs->glyphs != nullptr && i < gs->used; ++i)
        total += getCharAdvanceX(gs->glyphs[i]);
    return total;
}

// ---- Bitmap cache ---------------------------------------------------------

int FreetypeRenderer::genBitmapCacheHashIndex(int glyphId, int height, int italicKey)
{
    const unsigned factor = italicKey != 0 ? 11u : 7u;
    return static_cast<int>(
        factor * (static_cast<unsigned>(glyphId) + static_cast<unsigned>(height)) % CACHE_BUCKETS);
}

_FreetypeBitmapItem* FreetypeRenderer::findBitmapCache(int glyphId, int height, int italicKey)
{
    return findBitmapCache(glyphId, height, italicKey, FT_RENDER_MODE_NORMAL);
}

_FreetypeBitmapItem* FreetypeRenderer::findBitmapCache(int glyphId, int height, int italicKey,
                                                       int renderMode)
{
    for (_FreetypeBitmapItem* item = m_Buckets[genBitmapCacheHashIndex(glyphId, height, italicKey)];
         item != nullptr; item = item->next) {
        if (item->glyphId == glyphId && item->height == height && item->italicKey == italicKey &&
            item->renderMode == renderMode)
            return item;
    }
    return nullptr;
}

void FreetypeRenderer::addBitmapCache(int glyphId, FT_GlyphRec_* glyph)
{
    addBitmapCache(glyphId, glyph, FT_RENDER_MODE_NORMAL);
}

void FreetypeRenderer::addBitmapCache(int glyphId, FT_GlyphRec_* glyph, int renderMode)
{
    if (glyph == nullptr || glyphId < 0 || glyphId > 0xFFFF || m_Height > 0xFFFF)
        return;
    const int italicKey = static_cast<int>(m_Transform.xy);
    _FreetypeBitmapItem* item = findBitmapCache(glyphId, m_Height, italicKey, renderMode);
    if (item == nullptr) {
        item = static_cast<_FreetypeBitmapItem*>(calloc(1, sizeof(_FreetypeBitmapItem)));
        if (item == nullptr)
            return;
        item->glyphId = static_cast<uint16_t>(glyphId);
        item->renderMode = static_cast<uint8_t>(renderMode);
        item->italicKey = italicKey;
        item->height = static_cast<uint16_t>(m_Height);
        item->advanceX = static_cast<int32_t>(glyph->advance.x);
        const int bucket = genBitmapCacheHashIndex(glyphId, m_Height, italicKey);
        item->next = m_Buckets[bucket];
        m_Buckets[bucket] = item;
        m_CacheBytes += CACHE_ENTRY_BYTES;
    }
    if (item->bitmap != nullptr || glyph->format != FT_GLYPH_FORMAT_BITMAP)
        return;
    const FT_BitmapGlyph bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& bm = bg->bitmap;
    if (bm.rows == 0 || bm.width == 0 || bm.buffer == nullptr) {
        // A blank rendered: kept as such, so it is not rendered again.
        if (bg->left >= INT16_MIN && bg->left <= INT16_MAX && bg->top >= INT16_MIN &&
            bg->top <= INT16_MAX) {
            item->left = static_cast<int16_t>(bg->left);
            item->top = static_cast<int16_t>(bg->top);
            item->inkless = 1;
        }
        return;
    }
    // What does not fit the entry's fields is rendered each time instead of
    // being kept truncated.
    if (bm.pitch <= 0 || bm.pitch > 255 || bm.rows > 4095 || bm.width > 4095 ||
        bg->left < INT16_MIN || bg->left > INT16_MAX || bg->top < INT16_MIN || bg->top > INT16_MAX)
        return;
    const size_t size = static_cast<size_t>(bm.rows) * static_cast<size_t>(bm.pitch);
    unsigned char* copy = static_cast<unsigned char*>(malloc(size));
    if (copy == nullptr)
        return;
    item->left = static_cast<int16_t>(bg->left);
    item->top = static_cast<int16_t>(bg->top);
    item->rows = bm.rows;
    item->width = bm.width;
    item->pitch = static_cast<unsigned>(bm.pitch);
    m_CacheBytes += static_cast<unsigned long>(bm.rows) * bm.width;
    while (m_CacheBytes > CACHE_BUDGET && removeBitmapCache(item)) {
    }
    memcpy(copy, bm.buffer, size);
    item->bitmap = copy;
}

bool FreetypeRenderer::removeBitmapCache(_FreetypeBitmapItem* keep)
{
    for (int looked = 0; looked < CACHE_BUCKETS; ++looked) {
        m_EvictCursor = static_cast<uint16_t>((m_EvictCursor + 1) % CACHE_BUCKETS);
        if (m_Buckets[m_EvictCursor] != nullptr)
            break;
    }
    _FreetypeBitmapItem** link = &m_Buckets[m_EvictCursor];
    if (*link == nullptr)
        return false;
    while ((*link)->next != nullptr)
        link = &(*link)->next;
    _FreetypeBitmapItem* oldest = *link;
    if (oldest == keep)
        return false;
    *link = nullptr;
    // An entry that never got its bitmap had no bitmap bytes counted.
    if (oldest->bitmap != nullptr)
        m_CacheBytes -= static_cast<unsigned long>(oldest->rows) * oldest->width;
    m_CacheBytes -= CACHE_ENTRY_BYTES;
    free(oldest->bitmap);
    free(oldest);
    ++m_Counters.evictions;
    return true;
}

// ---- Shaping --------------------------------------------------------------

void FreetypeRenderer::GlyphStringPostProcessing(OTF_GlyphString* gs, char charset, bool flag,
                                                 char* text)
{
    std::vector<textlayout::CharSpan> spans;
    ShapeGlyphString(gs, charset, flag, text, &spans);
}

void FreetypeRenderer::ShapeGlyphString(OTF_GlyphString* gs, char charset, bool flag, char* text,
                                        std::vector<textlayout::CharSpan>* spans)
{
    spans->clear();
#ifdef VQ_FLASHPANE
    (void)gs;
    (void)charset;
    (void)flag;
    (void)text;
#else
    if (gs == nullptr || gs->glyphs == nullptr || gs->used < 1)
        return;
    const unsigned char cs = static_cast<unsigned char>(charset);
    if (cs == CHARSET_UTF8 && !flag &&
        static_cast<unsigned char>(FontRenderer::get_charset_from_string(
            reinterpret_cast<unsigned char*>(text), -1, CHARSET_UTF8)) == CHARSET_NOT_UTF8)
        return;
    if (cs != CHARSET_UTF16LE && cs != CHARSET_UTF16BE && cs != CHARSET_UTF8)
        return;
    const ENUM_UNICODE_LANG script = FontRenderer::getUnicodeLang_STRING(*gs);
    if (script == UNICODE_LANG_ARABIC || script == UNICODE_LANG_HEBREW ||
        script == UNICODE_LANG_DEVANAGARI || script == UNICODE_LANG_THAI)
        DriveTracked(gs, script, spans);
#endif
}

void FreetypeRenderer::OTF_Glyph_Position_Correction(OTF_Glyph) {}

#ifdef VQ_FLASHPANE

void FreetypeRenderer::OTF_Drive_Glyph_String(OTF_GlyphString*, ENUM_UNICODE_LANG) {}

void FreetypeRenderer::DriveArabic(OTF_GlyphString*, std::vector<textlayout::CharSpan>*) {}

void FreetypeRenderer::DriveTracked(OTF_GlyphString*, ENUM_UNICODE_LANG,
                                    std::vector<textlayout::CharSpan>*)
{
}

#else

namespace
{

const char kLanguage[] = "dflt";

using textlayout::CharSpan;

// One whole-string substitution, with each glyph's characters carried over
// it. libotf numbers every glyph's f.index.from / to at the start of each
// call (also of one that finds no table) and hands each glyph back with them
// naming the glyphs of the string as it stood before the call that it came
// from (a ligature: its first and last component); the glyph then stands for
// every character those stood for.
void SubstituteOne(OTF* otf, OTF_GlyphString* gs, const char* script, const char* feature,
                   std::vector<CharSpan>* spans, std::vector<CharSpan>* scratch)
{
    // The spans as they stood before the call (scratch keeps its memory).
    std::vector<CharSpan>& before = *scratch;
    before.assign(spans->begin(), spans->end());
    OTF_drive_gsub(otf, gs, script, kLanguage, feature);
    const int n = static_cast<int>(before.size());
    spans->resize(static_cast<size_t>(gs->used));
    for (int j = 0; j < gs->used && n > 0; ++j) {
        int from = gs->glyphs[j].f.index.from, to = gs->glyphs[j].f.index.to;
        from = from < 0 ? 0 : from >= n ? n - 1 : from;
        to = to < from ? from : to >= n ? n - 1 : to;
        CharSpan s = before[static_cast<size_t>(from)];
        for (int k = from + 1; k <= to; ++k) {
            const CharSpan& o = before[static_cast<size_t>(k)];
            s.first = o.first < s.first ? o.first : s.first;
            s.last = o.last > s.last ? o.last : s.last;
        }
        (*spans)[static_cast<size_t>(j)] = s;
    }
}

void Substitute(OTF* otf, OTF_GlyphString* gs, const char* script, const char* const* features,
                size_t n, std::vector<CharSpan>* spans, std::vector<CharSpan>* scratch)
{
    for (size_t i = 0; i < n; ++i)
        SubstituteOne(otf, gs, script, features[i], spans, scratch);
}

void Position(OTF* otf, OTF_GlyphString* gs, const char* script, const char* const* features,
              size_t n)
{
    for (size_t i = 0; i < n; ++i)
        OTF_drive_gpos2(otf, gs, script, kLanguage, features[i]);
}

template <size_t N>
void Substitute(OTF* otf, OTF_GlyphString* gs, const char* script, const char* const (&features)[N],
                std::vector<CharSpan>* spans, std::vector<CharSpan>* scratch)
{
    Substitute(otf, gs, script, features, N, spans, scratch);
}

template <size_t N>
void Position(OTF* otf, OTF_GlyphString* gs, const char* script, const char* const (&features)[N])
{
    Position(otf, gs, script, features, N);
}

enum Form { FORM_NONE, FORM_ISOL, FORM_FINA, FORM_MEDI, FORM_INIT };

// Joining form of each glyph from the classes of its neighbours.
void JoiningForms(const OTF_GlyphString* gs, Form* forms)
{
    const int n = gs->used;
    for (int i = 0; i < n; ++i) {
        const int cur = getArabicJoiningClass(static_cast<unsigned long>(gs->glyphs[i].c));
        int prev = ARABIC_JOIN_NONE;
        for (int j = i - 1; j >= 0; --j) {
            const int c = getArabicJoiningClass(static_cast<unsigned long>(gs->glyphs[j].c));
            if (c != ARABIC_JOIN_TRANSPARENT) {
                prev = c;
                break;
            }
        }
        int next = ARABIC_JOIN_NONE;
        for (int j = i + 1; j < n; ++j) {
            const int c = getArabicJoiningClass(static_cast<unsigned long>(gs->glyphs[j].c));
            if (c != ARABIC_JOIN_TRANSPARENT) {
                next = c;
                break;
            }
        }
        const bool prevJoins =
            prev == ARABIC_JOIN_LEFT || prev == ARABIC_JOIN_DUAL || prev == ARABIC_JOIN_CAUSING;
        const bool nextJoins =
            next == ARABIC_JOIN_RIGHT || next == ARABIC_JOIN_DUAL || next == ARABIC_JOIN_CAUSING;
        switch (cur) {
        case ARABIC_JOIN_TRANSPARENT:
        case ARABIC_JOIN_CAUSING:
            forms[i] = FORM_ISOL;
            break;
        case ARABIC_JOIN_RIGHT:
            forms[i] = prevJoins ? FORM_FINA : FORM_ISOL;
            break;
        case ARABIC_JOIN_LEFT:
            forms[i] = nextJoins ? FORM_INIT : FORM_ISOL;
            break;
        case ARABIC_JOIN_DUAL:
            forms[i] = prevJoins && nextJoins ? FORM_MEDI
                       : prevJoins            ? FORM_FINA
                       : nextJoins            ? FORM_INIT
                                              : FORM_ISOL;
            break;
        default:
            forms[i] = FORM_NONE;
            break;
        }
    }
}

} // namespace

void FreetypeRenderer::DriveArabic(OTF_GlyphString* gs, std::vector<CharSpan>* spans)
{
    static const char kScript[] = "arab";
    for (int i = 0; i < gs->used; ++i)
        gs->glyphs[i].glyph_id = 0;
    OTF_drive_cmap(m_Otf, gs);
    OTF_drive_gdef(m_Otf, gs);
    SubstituteOne(m_Otf, gs, kScript, "ccmp", spans, &m_SpanScratch);

    Form* forms = static_cast<Form*>(calloc(gs->used > 0 ? gs->used : 1, sizeof(Form)));
    OTF_GlyphString one;
    one.size = 1;
    one.used = 1;
    one.glyphs = static_cast<OTF_Glyph*>(calloc(1, sizeof(OTF_Glyph)));
    if (forms != nullptr && one.glyphs != nullptr) {
        JoiningForms(gs, forms);
        static const struct {
            Form form;
            const char* feature;
        } kOrder[] = {
            {FORM_ISOL, "isol"}, {FORM_FINA, "fina"}, {FORM_MEDI, "medi"}, {FORM_INIT, "init"}};
        for (const auto& step : kOrder) {
            for (int i = 0; i < gs->used; ++i) {
                if (forms[i] != step.form)
                    continue;
                one.used = 1;
                one.glyphs[0] = gs->glyphs[i];
                OTF_drive_gsub(m_Otf, &one, kScript, kLanguage, step.feature);
                // A lookup may remove the glyph; only a glyph that came back
                // replaces the original.
                if (one.used >= 1)
                    gs->glyphs[i] = one.glyphs[0];
            }
        }
        static const char* const kSubstitutions[] = {"rlig", "calt", "liga",
                                                     "dlig", "cswh", "mset"};
        static const char* const kPositions[] = {"curs", "kern", "mark", "mkmk"};
        Substitute(m_Otf, gs, kScript, kSubstitutions, spans, &m_SpanScratch);
        Position(m_Otf, gs, kScript, kPositions);
    }
    free(one.glyphs);
    free(forms);
}

void FreetypeRenderer::OTF_Drive_Glyph_String(OTF_GlyphString* gs, ENUM_UNICODE_LANG script)
{
    std::vector<CharSpan> spans;
    DriveTracked(gs, script, &spans);
}

void FreetypeRenderer::DriveTracked(OTF_GlyphString* gs, ENUM_UNICODE_LANG script,
                                    std::vector<CharSpan>* spans)
{
    spans->clear();
    if (m_Otf == nullptr || gs == nullptr || gs->glyphs == nullptr)
        return;
    // Before shaping, glyph i is character i of the text.
    const std::vector<int> codes = [gs] {
        std::vector<int> c(static_cast<size_t>(gs->used));
        for (int i = 0; i < gs->used; ++i)
            c[static_cast<size_t>(i)] = gs->glyphs[i].c;
        return c;
    }();
    for (int i = 0; i < gs->used; ++i)
        spans->push_back(CharSpan{i, i});
    switch (script) {
    case UNICODE_LANG_HEBREW: {
        static const char* const kSub[] = {"ccmp", "dlig"};
        static const char* const kPos[] = {"kern", "mark"};
        Substitute(m_Otf, gs, "hebr", kSub, spans, &m_SpanScratch);
        Position(m_Otf, gs, "hebr", kPos);
        break;
    }
    case UNICODE_LANG_DEVANAGARI: {
        static const char* const kSub[] = {"locl", "nukt", "akhn", "rphf", "pref",
                                           "blwf", "half", "vatu", "cjct", "pres",
                                           "abvs", "blws", "psts", "haln", "calt"};
        static const char* const kPos[] = {"kern", "dist", "abvm", "blwm"};
        Substitute(m_Otf, gs, "dev2", kSub, spans, &m_SpanScratch);
        Position(m_Otf, gs, "dev2", kPos);
        break;
    }
    case UNICODE_LANG_THAI: {
        static const char* const kSub[] = {"ccmp"};
        static const char* const kPos[] = {"kern", "mark", "mkmk"};
        Substitute(m_Otf, gs, "thai", kSub, spans, &m_SpanScratch);
        Position(m_Otf, gs, "thai", kPos);
        break;
    }
    case UNICODE_LANG_ARABIC:
        DriveArabic(gs, spans);
        break;
    default:
        break;
    }
    // Positioning keeps the glyphs in their places (a glyph it added takes
    // the span before it). A glyph libotf made of several has code 0: it
    // takes its first character's, so that it is measured and classed as
    // drawn.
    if (!spans->empty())
        spans->resize(static_cast<size_t>(gs->used), spans->back());
    for (int j = 0; j < gs->used && !spans->empty(); ++j) {
        OTF_Glyph& g = gs->glyphs[j];
        const int first = (*spans)[static_cast<size_t>(j)].first;
        if (g.c == 0 && g.glyph_id != 0 && first >= 0 && first < static_cast<int>(codes.size()))
            g.c = codes[static_cast<size_t>(first)];
    }
}

#endif // VQ_FLASHPANE
