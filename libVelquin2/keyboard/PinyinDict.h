// The pinyin layouts' dictionary ("./UTF8-pinyin.map", "./UTF8-pinyinSCH.map"):
// loading, lookup of the typed letters and the candidate pages of five.
#ifndef VELQUIN_KEYBOARD_PINYINDICT_H
#define VELQUIN_KEYBOARD_PINYINDICT_H

struct PinyinDictEntry {
    char* pinyin;      // 8 bytes: at most 7 letters and a zero
    int* count;        // characters of the entry
    char** characters; // count texts of 4 bytes: one 3-byte character and a zero
};

// Copies text into the 6-byte currentValidWord: at most 5 bytes, cut at a
// character boundary, always terminated.
void VkbdSetValidWord(char* word, const char* text);

// The dictionary part of KeyboardTChineseMenu and KeyboardSChineseMenu; the
// layouts derive from it, so its fields are theirs.
class PinyinDictionary
{
public:
    enum { kMaxLetters = 7, kBlocks = 23, kLineBuffer = 350, kReferLen = 32 };

    PinyinDictionary();
    ~PinyinDictionary();
    PinyinDictionary(const PinyinDictionary&) = delete;
    PinyinDictionary& operator=(const PinyinDictionary&) = delete;

    // 0 loaded, -1 no file, -2 out of memory (what was read so far stays).
    int LoadPYDict(const char* path);
    void FreePYDict();
    // Grows the entry array when full; false when that fails.
    bool CheckBuffer();

    static bool isValidCharacter(char c);
    static int whatShengCharacter(char c);
    int whatYunMu(const char* letters, int begin, int end) const;
    // Looks the typed letters up (loading path first when needed); sets m_CurEntry.
    bool InputPinYinAvailable(const char* letters, const char* path);

    int CandidateCount() const;
    // Writes the page indicator (refer[0]) and the page's candidates ("3.X").
    void AppendReference(int page, char refer[6][kReferLen]) const;
    int GetIndexLimit() const;
    bool IsSelectNumValid(char digit, int page) const;

    PinyinDictEntry** m_ppPinyinDict;
    int m_CurEntry;
    int m_EntryCount;
    int m_DictCapacity;
    int m_LetterIndex[kBlocks + 1];
};

// The typed letters (the layout base's 32-byte m_InputString and the two
// letter counts) when a letter key is selected. *clearFirst gets the letters of
// an earlier pinyin still standing in the edit box, to be removed first.
// False (the letter not entered) with 7 letters already typed.
bool VkbdPinyinTypeLetter(char* input, int* letterCount, int* shownCount, char letter,
                          int* clearFirst);
// Deleting while letters are typed: the counts and letters after one delete.
// The result is the number of characters to delete from the edit box.
int VkbdPinyinDeleteLetter(char* input, int* letterCount, int* shownCount);

// The character of a candidate text ("2.X" or " 2.X"): the three bytes after
// its first "."; false when the text holds none.
bool VkbdCandidateCharacter(const char* candidate, char out[4]);
// The control of a typed key in a pinyin layout (GetKeyMappingBtnID): a blank
// gives 32, "1" to "5" the candidate buttons 61 to 65, other digits -1, else
// the control whose label (of labels, 66) equals the key, or -1.
int VkbdPinyinKeyMappingBtnID(const char* key, const char* const* labels);
// Blanks the page indicator and the candidate texts.
void VkbdReferClear(char refer[6][PinyinDictionary::kReferLen]);

#endif
