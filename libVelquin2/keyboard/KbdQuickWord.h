// The quick-word history: the last seven confirmed texts, newest first, kept
// in an INI file on the settings storage so they survive restarts.
#ifndef KBD_QUICK_WORD_H
#define KBD_QUICK_WORD_H

class Mvt_Ini;

class KbdQuickWord
{
public:
    virtual ~KbdQuickWord() {}
    virtual int getQuickWordNum() = 0;
    virtual char* getQuickWordString(int i) = 0;
    virtual int setQuickWordString(char* text) = 0;
    virtual int clearQuickWordString() = 0;
    virtual void setWordStringLength(unsigned length) = 0;

    // Upper-case hexadecimal of text, and back; *out is malloc'd (the
    // caller frees it). -1 on a null text or, decoding, on a non-hex digit.
    static int transferUTF8ToAscII_needfree(char** out, char* text);
    static int transferAscIIToUTF8_needfree(char** out, char* hex);
};

class KbdQuickWordMemoryFile : public KbdQuickWord
{
public:
    enum { WORD_COUNT = 7, MAX_WORD_BYTES = 123 };

    KbdQuickWordMemoryFile();
    ~KbdQuickWordMemoryFile() override;

    int getQuickWordNum() override;
    char* getQuickWordString(int i) override;
    int setQuickWordString(char* text) override;
    int clearQuickWordString() override;
    void setWordStringLength(unsigned length) override;

private:
    KbdQuickWordMemoryFile(const KbdQuickWordMemoryFile&) = delete;
    KbdQuickWordMemoryFile& operator=(const KbdQuickWordMemoryFile&) = delete;

    // Writes the whole history into the file opened for a change (nothing
    // when it did not open: fd -1).
    void Save(int fd);

    Mvt_Ini* m_pIni;
    char* m_pWords[WORD_COUNT];
    unsigned m_nWordLength;
};

class KbdQuickWordSingleton
{
public:
    enum ENUM_QUICK_WORD { QUICK_WORD_MEMORY_FILE = 0 };

    // The store of that kind, made on first use; null for any other kind.
    static KbdQuickWord* GetInstance(ENUM_QUICK_WORD kind);

    static KbdQuickWord* p;

    // Deletes the store when the library is unloaded.
    class AutoPtr
    {
    public:
        ~AutoPtr();
    };

private:
    static AutoPtr m_autoPtr;
};

#endif
