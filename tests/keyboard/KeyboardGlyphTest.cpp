// Everything the keyboard writes on its keys and candidate buttons is drawn
// by the font of the build tree's resource directory ("font/LCUIL.ttf"): each
// character of every layout's labels and every candidate of the generated
// dictionaries (read through the layouts' own loaders) renders at least one
// inked pixel.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "KeyboardLabels.h"
#include "PinyinDict.h"
#include "ZuinDict.h"

namespace
{
const char kFont[] = VELQUIN_BINARY_DIR "/Resource/font/LCUIL.ttf";

// Code points of a UTF-8 text (well-formed: the tables and loaders give such).
std::vector<uint32_t> CodePoints(const std::string& s)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = s[i];
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? b : b & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

class ShippedFont
{
public:
    ShippedFont()
    {
        ok_ = FT_Init_FreeType(&lib_) == 0 && FT_New_Face(lib_, kFont, 0, &face_) == 0 &&
              FT_Set_Pixel_Sizes(face_, 0, 23) == 0; // the candidate buttons' size
    }
    ~ShippedFont()
    {
        if (face_)
            FT_Done_Face(face_);
        if (lib_)
            FT_Done_FreeType(lib_);
    }
    bool ok() const { return ok_; }
    // The character maps to a glyph that leaves ink (outline or bitmap).
    bool Inks(uint32_t cp)
    {
        auto found = seen_.find(cp);
        if (found != seen_.end())
            return found->second;
        bool ink = false;
        if (FT_Get_Char_Index(face_, cp) != 0 && FT_Load_Char(face_, cp, FT_LOAD_RENDER) == 0) {
            const FT_Bitmap& bm = face_->glyph->bitmap;
            for (unsigned y = 0; y < bm.rows && !ink; ++y)
                for (unsigned x = 0; x < bm.width && !ink; ++x)
                    ink = bm.buffer[y * bm.pitch + x] != 0;
        }
        seen_[cp] = ink;
        return ink;
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    bool ok_ = false;
    std::map<uint32_t, bool> seen_;
};

std::string Hex(uint32_t cp)
{
    char buf[16];
    snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

// Checks every character of text but the blank; returns the ones without ink.
std::set<uint32_t> Blank(ShippedFont& font, const std::string& text)
{
    std::set<uint32_t> out;
    for (uint32_t cp : CodePoints(text))
        if (cp != ' ' && !font.Inks(cp))
            out.insert(cp);
    return out;
}
} // namespace

TEST(KeyboardGlyphs, EveryKeyLabelHasInk)
{
    ShippedFont font;
    ASSERT_TRUE(font.ok()) << kFont;
    struct Table {
        const char* name;
        const char* const* labels;
        int count;
    };
    std::vector<Table> tables = {
        {"AllNumEngLowerkbd_string", AllNumEngLowerkbd_string, KBD_LABEL_KEYS},
        {"AllNumEngUpperkbd_string", AllNumEngUpperkbd_string, KBD_LABEL_KEYS},
        {"Symbolkbd_string", Symbolkbd_string, KBD_LABEL_KEYS},
        {"TChinesekbd_string", TChinesekbd_string, KBD_LABEL_KEYS},
        {"SChinesekbd_string", SChinesekbd_string, KBD_LABEL_KEYS},
        {"EngLowerkbd_EuropeLanguageSymbol", EngLowerkbd_EuropeLanguageSymbol, 45},
        {"s_ZuinButtonLabel", s_ZuinButtonLabel, 66},
    };
    for (int v = 0; v < KBD_LATIN_VARIANTS; ++v) {
        tables.push_back({"EngLowerkbd_string", EngLowerkbd_string[v], KBD_LABEL_KEYS});
        tables.push_back({"EngUpperkbd_string", EngUpperkbd_string[v], KBD_LABEL_KEYS});
    }
    int characters = 0;
    for (const Table& t : tables)
        for (int k = 0; k < t.count; ++k) {
            characters += static_cast<int>(CodePoints(t.labels[k]).size());
            for (uint32_t cp : Blank(font, t.labels[k]))
                ADD_FAILURE() << t.name << "[" << k << "] \"" << t.labels[k] << "\": " << Hex(cp)
                              << " draws nothing";
        }
    EXPECT_GT(characters, 500);
}

TEST(KeyboardGlyphs, EveryDictionaryCandidateHasInk)
{
    ShippedFont font;
    ASSERT_TRUE(font.ok()) << kFont;
    std::map<std::string, std::set<uint32_t>> blank; // by dictionary
    int candidates = 0;
    for (const char* name : {"UTF8-pinyin.map", "UTF8-pinyinSCH.map"}) {
        PinyinDictionary d;
        std::string path = std::string(VELQUIN_BINARY_DIR) + "/" + name;
        ASSERT_EQ(0, d.LoadPYDict(path.c_str())) << name;
        for (int e = 0; e < d.m_EntryCount; ++e)
            for (int i = 0; i < *d.m_ppPinyinDict[e]->count; ++i, ++candidates)
                for (uint32_t cp : Blank(font, d.m_ppPinyinDict[e]->characters[i]))
                    blank[name].insert(cp);
    }
    ZuinDictionary z;
    std::string path = std::string(VELQUIN_BINARY_DIR) + "/UTF8-pinyinwithtone.map";
    ASSERT_EQ(0, z.LoadPYDictFile(path.c_str()));
    for (int e = 0; e < z.m_EntryCount; ++e)
        for (int i = 0; i < *z.m_ppZuinEntries[e]->count; ++i, ++candidates)
            for (uint32_t cp : Blank(font, z.m_ppZuinEntries[e]->characters[i]))
                blank["UTF8-pinyinwithtone.map"].insert(cp);
    EXPECT_GT(candidates, 10000);
    for (const auto& [name, cps] : blank) {
        std::string some;
        for (auto it = cps.begin(); it != cps.end() && some.size() < 80; ++it)
            some += Hex(*it) + " ";
        ADD_FAILURE() << name << ": " << cps.size() << " candidates draw nothing: " << some;
    }
}
