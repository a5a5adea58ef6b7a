// The Zhuyin layout's dictionary ("./UTF8-pinyinwithtone.map"), its symbol
// model and the conversion of a symbol sequence to pinyin with tone.
#ifndef VELQUIN_KEYBOARD_ZUINDICT_H
#define VELQUIN_KEYBOARD_ZUINDICT_H

struct ZuinDictEntry {
    int* count;
    char** characters; // count texts of 4 bytes: one 3-byte character and a zero
};

// Key labels and the symbol table (classes, pinyin parts), by control index.
extern const char* const s_ZuinButtonLabel[66];
extern const char* const s_ZuinSymbol[66];
// Typed key -> symbol, 42 pairs (a blank key reads "Space").
extern const char* const s_ZuinKeyMap[42][2];

// The dictionary and the symbol rules of KeyboardTZuinMenu; the layout
// derives from it, so its fields are the layout's.
class ZuinDictionary
{
public:
    enum { kMaxEntries = 2000, kBlocks = 23, kKeyBuffer = 10, kLineBuffer = 1024, kTextLen = 32 };

    ZuinDictionary();
    ~ZuinDictionary();
    ZuinDictionary(const ZuinDictionary&) = delete;
    ZuinDictionary& operator=(const ZuinDictionary&) = delete;

    // 6 reads "./UTF8-pinyinwithtone.map", anything else "./UTF8-pinyinwithtoneSCH.map".
    int LoadPYDict(int which);
    // 0 loaded, -1 no file, -2 out of memory (what was read so far stays).
    int LoadPYDictFile(const char* path);
    void AllFree();

    // Reads the symbol at text[*pos] into out (at most 3 bytes and a zero),
    // advancing *pos; false at the end.
    static bool getcharacter(const char* text, int* pos, char out[4]);
    static int mapkey(const char* symbol);
    static int getcharactertype(const char* symbol);
    // The pinyin spelling of symbols into out (32 bytes); its length.
    static int map2py(char* out, const char* symbols);
    static void zuinspec(char* buf);

    static bool Validtype(const char* T, const char* S);
    bool IsValid(const char* T, const char* S) const;
    // On success out (32 bytes) holds T0 with its last symbol replaced by S.
    bool predict_try(const char* T0, const char* S, char* out) const;
    bool check(const char* T);

    // The symbol of s_ZuinKeyMap for a typed key's character, or null.
    static const char* keyboard_mapping(char key);
    // T (32 bytes) = text0 with S appended (S alone when text0 is the blank);
    // false when that would reach 31 bytes.
    static bool AppendChar(char* T, const char* text0, const char* S);

    // The control of a typed key (GetKeyMappingBtnID): a blank becomes "_"
    // and gives 32; else the control whose label is the key's symbol, whose
    // label is then copied into key (room for 4 bytes); -1 when none.
    static int KeyMappingBtnID(char* key);

    // Steps 2-6 of selecting symbol S: text0 (32 bytes) holds the pending input
    // in its first *zuinLength bytes; editText (32 bytes) gets what the edit
    // box shows. True when the input is a complete key (m_CurEntry set).
    bool SelectSymbol(char* text0, int* zuinLength, const char* S, char* editText);

    int CandidateCount() const;
    // text0: input "->" page; pageText: "%d/%d"; refer[1..5]: " 1.X".
    void AppendReference(int page, const char* input, char refer[6][kTextLen],
                         char pageText[8]) const;
    int GetIndexLimit() const;
    bool IsSelectNumValid(char digit, int page) const;

    ZuinDictEntry** m_ppZuinEntries;
    char** m_ppZuinKeys;
    int m_LetterIndex[30];
    int m_EntryCount;
    int m_CurEntry;

private:
    int BlockOf(const char* pinyin) const;
};

#endif
