// The glyph engine: character codes to glyph ids, OpenType shaping of complex
// scripts, glyph bitmaps and advances of one font file at one pixel height,
// with a cache of rendered bitmaps. RenderEngine is the abstract engine the
// text renderer talks to; FreetypeRenderer is its one implementation.
//
// flashpane's reduced build (VQ_FLASHPANE) opens no OpenType handle, shapes
// nothing and lets FreeType use the font's embedded bitmaps.
#pragma once

#include <stdint.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include <otf.h>

#include <vector>

#include "render_charset.h" // ENUM_UNICODE_LANG
#include "render_lines.h"   // textlayout::CharSpan

class FontRenderer;

class RenderEngine
{
public:
    explicit RenderEngine(char* fontPath);
    // The virtual table's order is part of the host's ABI.
    virtual ~RenderEngine();
    virtual void ChangeHeight(int height) = 0;
    virtual int SetPAR(int x, int y);
    virtual void GlyphStringPostProcessing(OTF_GlyphString* gs, char charset, bool flag,
                                           char* text);
    virtual int getStringAdvanceX(OTF_GlyphString* gs) = 0;
    virtual int getCharAdvanceX(OTF_Glyph glyph) = 0;
    virtual int getGlyph(OTF_Glyph glyph, FT_GlyphRec_** out, bool render, int style) = 0;
    virtual int getGlyphString(OTF_Glyph* glyphs, int n, FT_GlyphRec_** out, bool render, int style,
                               bool rightToLeft) = 0;
    virtual void releaseGlyph(FT_GlyphRec_* glyph) = 0;
    virtual void setItalic(bool on, long shear) = 0;
    virtual void BidiReOrder(OTF_GlyphString* gs);
    virtual void getGlyphID(OTF_Glyph* glyphs, int n, unsigned* codes) = 0;
    virtual int getLigatureWidth(unsigned long* codes, int n);
    virtual void setLanguage(int language);
    virtual int getEngineType();
    virtual int GetLineHeight();

    // A FreetypeRenderer on fontPath; null when the font cannot be opened
    // (or FreeType cannot start): no exception reaches the caller.
    static RenderEngine* GetInstance(char* fontPath);
    static void DeleteInstance(RenderEngine** p);
    char* GetFontname();

    static RenderEngine* m_MBFPtr;

protected:
    friend class FontRenderer; // reads the height and metrics

    char* m_FontName;
    int m_Height;
    int m_Ascent;
    int m_Descent; // negative below the baseline
    int m_ParX;
    int m_ParY;
};

// One entry of the glyph bitmap cache: 36 bytes on the 32-bit targets.
struct _FreetypeBitmapItem {
    uint16_t glyphId;
    uint8_t renderMode; // FT_Render_Mode: mono and grey bitmaps stay apart
    int32_t italicKey;  // the transform's xy term when the glyph was loaded
    uint16_t height;
    uint8_t inkless;  // rendered, and the bitmap has no pixels (a blank)
    int32_t advanceX; // 16.16
    int16_t left;
    uint32_t rows : 12;
    uint32_t width : 12;
    uint32_t pitch : 8;
    int16_t top;
    unsigned char* bitmap; // null for an entry that has only the advance
    _FreetypeBitmapItem* next;
};
#if defined(__arm__) || defined(__mips__) || UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(_FreetypeBitmapItem) == 36, "a cache entry is 36 bytes");
#endif

// What the cache did, for tests and measurements.
struct FreetypeCacheCounters {
    unsigned long loads;     // FT_Load_Glyph calls
    unsigned long renders;   // FT_Glyph_To_Bitmap calls
    unsigned long hits;      // glyphs handed out from the cache
    unsigned long evictions; // entries taken out to keep the budget
    unsigned long entries;   // entries in the cache now
    unsigned long bytes;     // the cache's byte count now
    unsigned long records;   // glyph records of the engine's own allocated
};

class FreetypeRenderer : public RenderEngine
{
public:
    enum {
        CACHE_BUCKETS = 128,
        CACHE_BUDGET = 262144, // bytes
        CACHE_ENTRY_BYTES = 36,
    };

    explicit FreetypeRenderer(char* fontPath);
    ~FreetypeRenderer() override;
    void ChangeHeight(int height) override;
    int SetPAR(int x, int y) override;
    void GlyphStringPostProcessing(OTF_GlyphString* gs, char charset, bool flag,
                                   char* text) override;
    // GlyphStringPostProcessing of a string made from text one glyph per
    // character; *spans then tells, for each glyph of the shaped string, the
    // first and last character it stands for (empty when shaping left the
    // glyphs as they were: glyph i for character i). A glyph that shaping
    // made of several (code 0 from libotf) takes the code of its first
    // character.
    void ShapeGlyphString(OTF_GlyphString* gs, char charset, bool flag, char* text,
                          std::vector<textlayout::CharSpan>* spans);
    int getStringAdvanceX(OTF_GlyphString* gs) override;
    int getCharAdvanceX(OTF_Glyph glyph) override;
    int getGlyph(OTF_Glyph glyph, FT_GlyphRec_** out, bool render, int style) override;
    int getGlyphString(OTF_Glyph* glyphs, int n, FT_GlyphRec_** out, bool render, int style,
                       bool rightToLeft) override;
    void releaseGlyph(FT_GlyphRec_* glyph) override;
    void setItalic(bool on, long shear) override;
    void BidiReOrder(OTF_GlyphString* gs) override;
    void getGlyphID(OTF_Glyph* glyphs, int n, unsigned* codes) override;

    int genBitmapCacheHashIndex(int glyphId, int height, int italicKey);
    // The antialiased entry of a glyph; the mono one through the mode form.
    _FreetypeBitmapItem* findBitmapCache(int glyphId, int height, int italicKey);
    _FreetypeBitmapItem* findBitmapCache(int glyphId, int height, int italicKey, int renderMode);
    void addBitmapCache(int glyphId, FT_GlyphRec_* glyph);
    void addBitmapCache(int glyphId, FT_GlyphRec_* glyph, int renderMode);
    // Evicts the oldest entry of the next non-empty bucket unless it is keep;
    // false when nothing was evicted.
    bool removeBitmapCache(_FreetypeBitmapItem* keep);
    void OTF_Drive_Glyph_String(OTF_GlyphString* gs, ENUM_UNICODE_LANG script);
    void OTF_Glyph_Position_Correction(OTF_Glyph glyph);
    static FT_Error face_requester(void* faceId, FT_LibraryRec_* library, void* requestData,
                                   FT_FaceRec_** face);

    // Whether the font file was opened; an engine without face gives no glyph.
    bool IsOpen() const { return m_Face != nullptr; }
    FreetypeCacheCounters GetCacheCounters() const;
    OTF* GetOtf() const { return m_Otf; }

private:
    FT_Glyph LoadGlyph(unsigned glyphId, bool render, FT_Render_Mode mode);
    FT_GlyphRec_* CachedGlyph(const _FreetypeBitmapItem* item, bool render = true);
    FT_GlyphRec_* BlankGlyph(unsigned failedId, int style);
    void DriveArabic(OTF_GlyphString* gs, std::vector<textlayout::CharSpan>* spans);
    void DriveTracked(OTF_GlyphString* gs, ENUM_UNICODE_LANG script,
                      std::vector<textlayout::CharSpan>* spans);

    FT_Library m_Library;
    FT_Face m_Face;
    FT_Matrix m_Transform;
    FT_Matrix m_SavedTransform;
    OTF* m_Otf;
    _FreetypeBitmapItem* m_Buckets[CACHE_BUCKETS];
    uint16_t m_EvictCursor;
    unsigned long m_CacheBytes;
    FreetypeCacheCounters m_Counters;
    // Released records of the engine's own making, handed out again: a cache
    // hit allocates nothing once a drawing has released its glyphs.
    enum { SPARE_RECORDS = 16 };
    FT_BitmapGlyph m_Spare[SPARE_RECORDS];
    int m_SpareCount;
    // Glyph ids of recently decoded character codes, by the code's low bits
    // (the face's character map never changes).
    enum { ID_SLOTS = 256 };
    uint32_t m_IdCode[ID_SLOTS];
    uint32_t m_IdGlyph[ID_SLOTS];
    FT_UInt GlyphIdOf(unsigned code);
    // Work memory of shaping: each glyph's characters before a substitution.
    std::vector<textlayout::CharSpan> m_SpanScratch;
};
