// Mvt_Ini: an INI file held in memory as an ordered list of sections, each an
// ordered list of key/value pairs, read and written as text. Text is handled
// as bytes; nothing is converted between encodings.
//
// Results are 0 for success and -1 for failure unless said otherwise. Every
// string a node holds is its own malloc'd copy; a node owns the rest of its
// chain. Names ending in _needfree hand back a malloc'd string the caller
// frees.
#pragma once

class Mvt_Ini
{
public:
    class LLKeyValue
    {
    public:
        LLKeyValue(char* key, char* value); // copies; null stays null
        ~LLKeyValue();                      // also destroys the pairs after it
        LLKeyValue(const LLKeyValue&) = delete;
        LLKeyValue& operator=(const LLKeyValue&) = delete;

        int getKeyValue(char** key, char** value);
        int setKeyValue(char* key, char* value);
        LLKeyValue* getNextKeyValue();
        int setNextKeyValue(char* key, char* value);

        char* m_pKey;
        char* m_pValue;
        LLKeyValue* m_pNext;
    };

    class LLSection
    {
    public:
        explicit LLSection(char* name); // a null name makes an unnamed section
        ~LLSection();                   // also destroys its pairs and the sections after it
        LLSection(const LLSection&) = delete;
        LLSection& operator=(const LLSection&) = delete;

        int getSectionName(char** name);
        int setSectionName(char* name);
        LLKeyValue* getHeadKeyValue();
        int setHeadKeyValue(char* key, char* value);
        LLSection* getNextSection();
        int setNextSection(char* name);

        char* m_pName;
        LLSection* m_pNext;
        LLKeyValue* m_pHead;
    };

    Mvt_Ini();
    ~Mvt_Ini();
    Mvt_Ini(const Mvt_Ini&) = delete;
    Mvt_Ini& operator=(const Mvt_Ini&) = delete;

    int loadFile(char* path);
    int saveFile(char* path);
    // The same over a descriptor the caller opened (and closes), read from
    // its position to its end or written from its position on. A read error
    // gives -1 and keeps the contents, as a file that does not open does.
    int loadOpenFile(int fd);
    int saveOpenFile(int fd);

    char* getStrValue(char* section, char* key);
    int getIntValue(char* section, char* key, int* out);
    int getU64IntValue(char* section, char* key, unsigned long long* out);
    int setStrValue(char* section, char* key, char* value);
    int setIntValue(char* section, char* key, int value);
    int setU64IntValue(char* section, char* key, unsigned long long value);

    int addStrMark_needfree(char* in, char** out);
    int removeStrMark_needfree(char* in, char** out);
    int removeInsideValueStrMark();

    LLSection* findSection(char* name);
    LLKeyValue* findKeyValue(LLSection* section, char* key);
    LLKeyValue* findKeyValue(char* section, char* key);
    LLSection* findLastSection();
    LLKeyValue* findLastKeyValue(LLSection* section);
    LLSection* appendSection(char* name);
    LLKeyValue* appendKeyValue(LLSection* section, char* key, char* value);

    int getSection_needfree(char* line, char** name);
    int getKeyValue_needfree(char* line, char** key, char** value);

    LLSection* m_pSectionHead;
    LLSection* m_pSectionCursor;
};
