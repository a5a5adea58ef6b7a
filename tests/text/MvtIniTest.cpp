// Mvt_Ini: the text format as read and written, the lookup cursor, the set
// operations and the node operations.
#include "Mvt_Ini.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using testing_support::ReadFile;
using testing_support::WriteFile;

// Mvt_Ini allocates its nodes with the non-throwing new: this executable's
// replacement fails the one the test names (0 = the next).
namespace
{
int g_failNothrowNewAt = -1;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_failNothrowNewAt >= 0 && g_failNothrowNewAt-- == 0)
        return nullptr;
    try {
        return ::operator new(size); // what delete expects to free
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

// The reads and writes of this executable come through here (it is linked
// with --wrap=read and --wrap=write): a test makes the reads of one file
// fail with EIO once so many of its bytes have been read, or be interrupted
// once; or makes every write short, and every third one interrupted.
extern "C" ssize_t __real_read(int fd, void* buf, size_t count);
extern "C" ssize_t __real_write(int fd, const void* buf, size_t count);
namespace
{
std::string g_failingFile;
size_t g_bytesBeforeFailure = 0;
bool g_interruptOnce = false;
bool g_failOnce = false; // the reads after the failing one succeed
bool g_shortWrites = false;
int g_writes = 0;

bool IsFailingFile(int fd)
{
    if (g_failingFile.empty())
        return false;
    char link[PATH_MAX];
    const ssize_t n =
        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    return n > 0 && std::string(link, static_cast<size_t>(n)) == g_failingFile;
}
} // namespace

extern "C" ssize_t __wrap_read(int fd, void* buf, size_t count)
{
    if (!IsFailingFile(fd))
        return __real_read(fd, buf, count);
    if (g_interruptOnce) {
        g_interruptOnce = false;
        errno = EINTR;
        return -1;
    }
    if (g_bytesBeforeFailure == 0) {
        if (g_failOnce)
            g_bytesBeforeFailure = SIZE_MAX;
        errno = EIO;
        return -1;
    }
    const ssize_t n = __real_read(fd, buf, std::min(count, g_bytesBeforeFailure));
    if (n > 0)
        g_bytesBeforeFailure -= static_cast<size_t>(n);
    return n;
}

extern "C" ssize_t __wrap_write(int fd, const void* buf, size_t count)
{
    if (g_shortWrites && fd > 2) {
        if (++g_writes % 3 == 0) {
            errno = EINTR;
            return -1;
        }
        count = std::min<size_t>(count, 100);
    }
    return __real_write(fd, buf, count);
}

namespace
{

char* C(const char* s)
{
    return const_cast<char*>(s);
}
char* C(const std::string& s)
{
    return const_cast<char*>(s.c_str());
}

std::optional<std::string> Opt(const char* s)
{
    return s ? std::optional<std::string>(s) : std::nullopt;
}

// Loads `text` from a file, checks the load succeeded.
void LoadText(Mvt_Ini& ini, const std::string& text)
{
    const std::string path = testing_support::MakeTempDir("ini") + "/in.ini";
    WriteFile(path, text);
    ASSERT_EQ(ini.loadFile(C(path)), 0);
}

std::string SaveText(Mvt_Ini& ini)
{
    const std::string path = testing_support::MakeTempDir("ini") + "/out.ini";
    EXPECT_EQ(ini.saveFile(C(path)), 0);
    return ReadFile(path);
}

// The whole object as "[name]" and "key|value" rows, absent texts as "<null>".
std::vector<std::string> Dump(Mvt_Ini& ini)
{
    std::vector<std::string> rows;
    auto show = [](const char* s) { return s ? std::string(s) : std::string("<null>"); };
    for (Mvt_Ini::LLSection* s = ini.m_pSectionHead; s; s = s->getNextSection()) {
        rows.push_back("[" + show(s->m_pName) + "]");
        for (Mvt_Ini::LLKeyValue* kv = s->getHeadKeyValue(); kv; kv = kv->getNextKeyValue())
            rows.push_back(show(kv->m_pKey) + "|" + show(kv->m_pValue));
    }
    return rows;
}

struct PairCase {
    const char* line;
    std::optional<std::string> key;
    std::optional<std::string> value;
};

TEST(MvtIniParse, PairLinesFollowTheQuoteAndTrimRules)
{
    const PairCase cases[] = {
        {"NAME = a b \n", "NAME", "a b"},
        {"K='x y' z\n", "K", "'x y'"},
        {"K=it's\n", "K", std::nullopt},
        {"K=\n", "K", ""},
        {"=v\n", "", "v"},
        {"K=a=b=c\n", "K", "a=b=c"},
        {"\tK\t=\t v \r\n", "K", "v"},
        {"K = 'a' 'b' \n", "K", "'a' 'b'"},
        {"'k ey'=1\n", "'k ey'", "1"},
        {"k'=1\n", std::nullopt, "1"},
        {"K=\xc3\xa9t\xc3\xa9\n", "K", "t"}, // UTF-8 at both ends is lost
        {"K=caf\xc3\xa9\n", "K", "caf"},
        {"K='caf\xc3\xa9'\n", "K", "'caf\xc3\xa9'"}, // quoted text is kept whole
        {"K=\x7f"
         "a\x01\n",
         "K", "a"}, // DEL and controls trimmed
        {"; comment = with equals\n", "; comment", "with equals"},
    };
    Mvt_Ini ini;
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.line);
        char* key = C("untouched");
        char* value = C("untouched");
        ASSERT_EQ(ini.getKeyValue_needfree(C(c.line), &key, &value), 0);
        EXPECT_EQ(Opt(key), c.key);
        EXPECT_EQ(Opt(value), c.value);
        std::free(key);
        std::free(value);
    }
    char* key = C("untouched");
    char* value = C("untouched");
    EXPECT_EQ(ini.getKeyValue_needfree(C("no equals sign\n"), &key, &value), -1);
    EXPECT_STREQ(key, "untouched");
}

TEST(MvtIniParse, SectionLinesTakeTheTextBetweenTheFirstBracketPair)
{
    const struct {
        const char* line;
        std::optional<std::string> name;
    } cases[] = {
        {"[MAIN]\n", "MAIN"},
        {"[ spaced name ]\r\n", " spaced name "},
        {"PATH=/data/[a]/x\n", "a"},
        {"x [s] y ] z\n", "s"},
        {"[]\n", ""},
        {"] [\n", std::nullopt},
        {"[open\n", std::nullopt},
        {"plain\n", std::nullopt},
    };
    Mvt_Ini ini;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        char* name = nullptr;
        int rc = ini.getSection_needfree(C(c.line), &name);
        EXPECT_EQ(rc == 0, c.name.has_value());
        EXPECT_EQ(Opt(name), c.name);
        std::free(name);
    }
}

TEST(MvtIniLoad, BuildsSectionsAndPairsInFileOrder)
{
    Mvt_Ini ini;
    LoadText(ini,
             "TOP=dropped\n"
             "\n"
             "[S]\r\n"
             "A = 1 \r\n"
             "B\n"
             "A=2\n"
             "# note = kept as a pair\n"
             "PATH=/x/[T]/y\n"
             "C=3\n"
             "[]\n"
             "D=4"); // last line without a line feed
    EXPECT_EQ(Dump(ini), (std::vector<std::string>{"[S]", "A|1", "A|2", "# note|kept as a pair",
                                                   "[T]", "C|3", "[]", "D|4"}));
    EXPECT_EQ(SaveText(ini), "[S]\nA=1\nA=2\n# note=kept as a pair\n[T]\nC=3\n[]\nD=4\n");
}

TEST(MvtIniLoad, LongLinesAreSplitAfter254Bytes)
{
    Mvt_Ini ini;
    std::string value(300 - 3, 'v'); // "K=" + value + "\n" is 300 bytes
    LoadText(ini, "[S]\nK=" + value + "\n");
    // 254 bytes: "K=" and 252 v; the remaining 45 v and the line feed have no "=".
    EXPECT_EQ(Dump(ini), (std::vector<std::string>{"[S]", "K|" + std::string(252, 'v')}));

    Mvt_Ini split;
    LoadText(split, "[S]\nK=" + std::string(252, 'v') + "X=tail\n");
    EXPECT_EQ(Dump(split),
              (std::vector<std::string>{"[S]", "K|" + std::string(252, 'v'), "X|tail"}));
}

TEST(MvtIniLoad, MissingFileFailsAndKeepsTheContents)
{
    Mvt_Ini ini;
    LoadText(ini, "[S]\nK=1\n");
    EXPECT_EQ(ini.loadFile(C("/tmp/no/such/file.ini")), -1);
    EXPECT_STREQ(ini.getStrValue(C("S"), C("K")), "1");
}

// A file that opens but cannot be read to its end: -1, and the contents
// stay as they were, cursor included; nothing of the part read is taken.
TEST(MvtIniLoad, AReadErrorFailsAndKeepsTheContents)
{
    const std::string dir = testing_support::MakeTempDir("ini-read");
    // Long enough for several reads; its first section is read before the
    // failure.
    std::string text = "[NEW]\nK=new\n";
    for (int i = 0; text.size() < 20000; ++i)
        text += "[N" + std::to_string(i) + "]\nK=" + std::to_string(i) + "\n";
    WriteFile(dir + "/cut.ini", text);
    const struct {
        const char* name;
        std::string path;
        size_t bytesBeforeFailure; // of the reads failing; SIZE_MAX: none fail
        bool once;                 // only one read fails
    } cases[] = {
        {"a directory", dir, SIZE_MAX, false},
        {"a read failing at once", dir + "/cut.ini", 0, false},
        {"a read failing part-way", dir + "/cut.ini", 6000, false},
        {"one read failing inside a line", dir + "/cut.ini", 6003, true},
    };
    const int open = testing_support::OpenFiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mvt_Ini ini;
        LoadText(ini, "[OLD]\nK=1\n[KEPT]\nK=2\n");
        ini.findSection(C("OLD"));
        Mvt_Ini::LLSection* cursor = ini.m_pSectionCursor;
        if (c.bytesBeforeFailure != SIZE_MAX) {
            g_failingFile = c.path;
            g_bytesBeforeFailure = c.bytesBeforeFailure;
            g_failOnce = c.once;
        }
        EXPECT_EQ(ini.loadFile(C(c.path)), -1);
        g_failingFile.clear();
        g_failOnce = false;
        EXPECT_EQ(Dump(ini), (std::vector<std::string>{"[OLD]", "K|1", "[KEPT]", "K|2"}));
        EXPECT_EQ(ini.m_pSectionCursor, cursor);
    }
    EXPECT_EQ(testing_support::OpenFiles(), open);
    // Read whole, the same file loads, also when a read is interrupted.
    Mvt_Ini ini;
    g_failingFile = dir + "/cut.ini";
    g_bytesBeforeFailure = SIZE_MAX;
    g_interruptOnce = true;
    EXPECT_EQ(ini.loadFile(C(dir + "/cut.ini")), 0);
    g_failingFile.clear();
    EXPECT_FALSE(g_interruptOnce);
    EXPECT_STREQ(ini.getStrValue(C("NEW"), C("K")), "new");
    EXPECT_EQ(SaveText(ini), text);
}

// A FIFO or a pipe is read to its end as a file is: execute's callers pass
// them.
TEST(MvtIniLoad, AFifoOrAPipeIsReadToItsEnd)
{
    const std::string fifo = testing_support::MakeTempDir("ini-fifo") + "/command.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // Two writes with a pause between them: the reader sees the text in pieces.
    const std::string text = "[MAIN]\nCOMMAND=3\n", more = "P1='a b'\n";
    std::thread writer([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        for (int out : {fd, pipeEnds[1]}) {
            EXPECT_EQ(write(out, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(write(out, more.data(), more.size()), static_cast<ssize_t>(more.size()));
            close(out);
        }
    });
    const std::string paths[] = {fifo, "/proc/self/fd/" + std::to_string(pipeEnds[0])};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Mvt_Ini ini;
        EXPECT_EQ(ini.loadFile(C(path)), 0);
        EXPECT_EQ(Dump(ini), (std::vector<std::string>{"[MAIN]", "COMMAND|3", "P1|'a b'"}));
    }
    writer.join();
    close(pipeEnds[0]);
}

TEST(MvtIniLoad, ReloadReplacesEverythingAndResetsTheCursor)
{
    Mvt_Ini ini;
    LoadText(ini, "[A]\nK=1\n[B]\nK=2\n");
    LoadText(ini, "[C]\nK=3\n");
    EXPECT_EQ(Dump(ini), (std::vector<std::string>{"[C]", "K|3"}));
    EXPECT_EQ(ini.m_pSectionCursor, ini.m_pSectionHead);
}

TEST(MvtIniLookup, RepeatedSectionsAreFoundThroughTheCursor)
{
    Mvt_Ini ini;
    LoadText(ini, "[S]\nK=1\n[S]\nK=2\n");
    EXPECT_STREQ(ini.getStrValue(C("S"), C("K")), "2"); // cursor is the last S read

    Mvt_Ini withTail;
    LoadText(withTail, "[S]\nK=1\n[S]\nK=2\n[T]\nK=3\n");
    EXPECT_STREQ(withTail.getStrValue(C("S"), C("K")), "1"); // scan from the start
    // The successor of the cursor is taken before a scan.
    EXPECT_STREQ(withTail.getStrValue(C("S"), C("K")), "1");
    withTail.m_pSectionCursor = withTail.m_pSectionHead;
    ASSERT_NE(withTail.findSection(C("S")), nullptr);
    EXPECT_EQ(withTail.m_pSectionCursor, withTail.m_pSectionHead);
    Mvt_Ini::LLSection* second = withTail.m_pSectionHead->m_pNext;
    withTail.m_pSectionCursor = second;
    EXPECT_EQ(withTail.findSection(C("T")), second->m_pNext);
    EXPECT_EQ(withTail.m_pSectionCursor, second->m_pNext);

    EXPECT_EQ(SaveText(withTail), "[S]\nK=1\n[S]\nK=2\n[T]\nK=3\n");
}

TEST(MvtIniLookup, NamesAndKeysCompareExactly)
{
    Mvt_Ini ini;
    LoadText(ini, "[Sec]\nKey=1\n[]\nX=2\n");
    EXPECT_EQ(ini.getStrValue(C("sec"), C("Key")), nullptr);
    EXPECT_EQ(ini.getStrValue(C("Sec"), C("key")), nullptr);
    EXPECT_EQ(ini.findSection(nullptr), nullptr); // unnamed sections never match
    EXPECT_EQ(ini.findKeyValue(C("Sec"), nullptr), nullptr);
    EXPECT_EQ(ini.findKeyValue(static_cast<Mvt_Ini::LLSection*>(nullptr), C("Key")), nullptr);
}

TEST(MvtIniValues, IntegerAndTextReads)
{
    Mvt_Ini ini;
    LoadText(ini, "[S]\n"
                  "plain=42\n"
                  "padded=  -7  \n"
                  "trailing=2x\n"
                  "quoted='1'\n"
                  "absent=it's\n"
                  "empty=\n"
                  "big=99999999999\n"
                  "small=-99999999999\n"
                  "u64=-1\n");
    const struct {
        const char* key;
        int rc;
        int value;
    } cases[] = {
        {"plain", 0, 42},      {"padded", 0, -7},       {"trailing", 0, 2},
        {"quoted", 0, 0},      {"absent", 0, 0},        {"empty", 0, 0},
        {"big", 0, INT32_MAX}, {"small", 0, INT32_MIN}, {"missing", -1, 1234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        int out = 1234;
        EXPECT_EQ(ini.getIntValue(C("S"), C(c.key), &out), c.rc);
        EXPECT_EQ(out, c.value);
    }
    int out = 5;
    EXPECT_EQ(ini.getIntValue(C("Nope"), C("plain"), &out), -1);
    EXPECT_EQ(out, 5);
    EXPECT_EQ(ini.getStrValue(C("S"), C("absent")), nullptr);
    EXPECT_STREQ(ini.getStrValue(C("S"), C("empty")), "");

    unsigned long long u = 0;
    EXPECT_EQ(ini.getU64IntValue(C("S"), C("u64"), &u), 0);
    EXPECT_EQ(u, ~0ULL);
    EXPECT_EQ(ini.getU64IntValue(C("S"), C("big"), &u), 0);
    EXPECT_EQ(u, 99999999999ULL);
}

TEST(MvtIniSet, SetOperationsBuildTheFileInOrder)
{
    Mvt_Ini ini;
    EXPECT_EQ(ini.setIntValue(C("S"), C("N"), -5), 0);
    EXPECT_EQ(SaveText(ini), "[S]\nN=-5\n");

    EXPECT_EQ(ini.setStrValue(C("S"), C("T"), C("text")), 0); // appended to S
    EXPECT_EQ(ini.setStrValue(C("S"), C("N"), C("6")), 0);    // replaced in place
    EXPECT_EQ(ini.setStrValue(C("U"), C("A"), nullptr), 0);   // pair without a value
    EXPECT_EQ(ini.setU64IntValue(C("U"), C("B"), 1ULL << 63), 0);
    EXPECT_EQ(ini.setStrValue(nullptr, C("X"), C("1")), 0); // unnamed section
    EXPECT_EQ(ini.setStrValue(nullptr, C("Y"), C("2")), 0); // and another one
    EXPECT_EQ(SaveText(ini), "[S]\nN=6\nT=text\n[U]\nB=-9223372036854775808\n[]\nX=1\n[]\nY=2\n");

    unsigned long long u = 0;
    EXPECT_EQ(ini.getU64IntValue(C("U"), C("B"), &u), 0);
    EXPECT_EQ(u, 1ULL << 63);
}

TEST(MvtIniSave, EmptyObjectAndUnwritablePath)
{
    Mvt_Ini ini;
    EXPECT_EQ(SaveText(ini), "");
    EXPECT_EQ(ini.saveFile(C("/tmp/no/such/dir/out.ini")), -1);
}

// A node that cannot be allocated is a failed operation: -1 or null, no
// exception, and what was there before stays as it was.
TEST(MvtIniMemory, ANodeThatCannotBeAllocatedFailsTheOperation)
{
    Mvt_Ini ini;
    ASSERT_EQ(ini.setStrValue(C("S"), C("A"), C("1")), 0);
    g_failNothrowNewAt = 0; // the new section
    EXPECT_EQ(ini.setStrValue(C("T"), C("B"), C("2")), -1);
    g_failNothrowNewAt = 0; // the new pair of an existing section
    EXPECT_EQ(ini.setStrValue(C("S"), C("C"), C("3")), -1);
    g_failNothrowNewAt = 0;
    EXPECT_EQ(ini.m_pSectionHead->setNextSection(C("U")), -1);
    g_failNothrowNewAt = 0;
    EXPECT_EQ(ini.m_pSectionHead->m_pHead->setNextKeyValue(C("D"), C("4")), -1);
    g_failNothrowNewAt = -1;
    EXPECT_EQ(SaveText(ini), "[S]\nA=1\n");

    // Loading: the load fails, and the contents stay as they were.
    std::string path = testing_support::MakeTempDir("oom") + "/in.ini";
    WriteFile(path, "[S]\nA=1\nB=2\n[T]\nC=3\n");
    g_failNothrowNewAt = 2; // section S, pair A, then pair B fails
    EXPECT_EQ(ini.loadFile(C(path)), -1);
    g_failNothrowNewAt = -1;
    EXPECT_EQ(SaveText(ini), "[S]\nA=1\n");
    g_failNothrowNewAt = 3; // section S, pairs A and B, then section T fails
    EXPECT_EQ(ini.loadFile(C(path)), -1);
    g_failNothrowNewAt = -1;
    EXPECT_EQ(SaveText(ini), "[S]\nA=1\n");
    EXPECT_EQ(ini.loadFile(C(path)), 0);
    EXPECT_EQ(SaveText(ini), "[S]\nA=1\nB=2\n[T]\nC=3\n");
}

// A real-world file (inih's example, from Debian's libinih-dev) loaded and
// saved: the bytes are those of the committed golden file (comments dropped,
// keys and values trimmed, a value with two quotes cut to the quoted span).
TEST(MvtIniSave, RealWorldFileRoundTripsToItsGoldenBytes)
{
    const std::string input = "/usr/share/doc/libinih-dev/examples/test.ini";
    ASSERT_TRUE(testing_support::FileExists(input)) << "scripts/deps installs libinih-dev";
    Mvt_Ini ini;
    ASSERT_EQ(ini.loadFile(C(input)), 0);
    std::string out = testing_support::MakeTempDir("golden") + "/saved.ini";
    ASSERT_EQ(ini.saveFile(C(out)), 0);
    EXPECT_EQ(ReadFile(out),
              ReadFile(testing_support::SourcePath("tests/text/golden/inih_example.saved.ini")));
}

// A file larger than the writer's buffer, written in short and interrupted
// writes: every byte reaches it, in order.
TEST(MvtIniSave, LargeFilesAreWrittenWholeThroughShortWrites)
{
    Mvt_Ini ini;
    std::string want;
    for (int i = 0; i < 600; ++i) {
        const std::string section = "S" + std::to_string(i), value = std::string(i % 50, 'v');
        ASSERT_EQ(ini.setStrValue(C(section), C("K"), C(value)), 0);
        want += "[" + section + "]\nK=" + value + "\n";
    }
    ASSERT_GT(want.size(), 3 * 4096u);
    g_shortWrites = true;
    g_writes = 0;
    const std::string saved = SaveText(ini);
    g_shortWrites = false;
    EXPECT_GT(g_writes, 3);
    EXPECT_EQ(saved, want);
}

TEST(MvtIniSave, FullDeviceIsReportedAsFailure)
{
    Mvt_Ini ini;
    ini.setStrValue(C("S"), C("K"), C("v"));
    if (!testing_support::FileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(ini.saveFile(C("/dev/full")), -1);
}

TEST(MvtIniQuotes, AddAndRemoveMarks)
{
    Mvt_Ini ini;
    char* out = nullptr;
    ASSERT_EQ(ini.addStrMark_needfree(C("a b"), &out), 0);
    EXPECT_STREQ(out, "'a b'");
    std::free(out);
    EXPECT_EQ(ini.addStrMark_needfree(nullptr, &out), -1);

    const struct {
        const char* in;
        int rc;
        const char* out;
    } cases[] = {
        {"'x y'", 0, "x y"},       {"a'b'c'd", 0, "b'c"},      {"''", 0, ""},
        {"it's", -1, "untouched"}, {"plain", -1, "untouched"}, {nullptr, -1, "untouched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in ? c.in : "<null>");
        char* r = C("untouched");
        EXPECT_EQ(ini.removeStrMark_needfree(C(c.in), &r), c.rc);
        EXPECT_STREQ(r, c.out);
        if (c.rc == 0)
            std::free(r);
    }

    LoadText(ini, "[S]\nA='one'\nB=two\nC=it's\nD='x'y'\n");
    EXPECT_EQ(ini.removeInsideValueStrMark(), 0);
    EXPECT_EQ(Dump(ini), (std::vector<std::string>{"[S]", "A|one", "B|two", "C|<null>", "D|x'y"}));
}

TEST(MvtIniNodes, NodeOperations)
{
    Mvt_Ini::LLSection section(C("S"));
    char* name = nullptr;
    EXPECT_EQ(section.getSectionName(&name), 0);
    EXPECT_STREQ(name, "S");
    EXPECT_EQ(section.setSectionName(C("R")), 0);
    EXPECT_STREQ(section.m_pName, "R");
    EXPECT_EQ(section.getHeadKeyValue(), nullptr);

    EXPECT_EQ(section.setHeadKeyValue(C("k1"), C("v1")), 0); // creates the first pair
    EXPECT_EQ(section.setHeadKeyValue(C("k0"), C("v0")), 0); // replaces it
    Mvt_Ini::LLKeyValue* head = section.getHeadKeyValue();
    char* k = nullptr;
    char* v = nullptr;
    EXPECT_EQ(head->getKeyValue(&k, &v), 0);
    EXPECT_STREQ(k, "k0");
    EXPECT_STREQ(v, "v0");
    EXPECT_EQ(head->setNextKeyValue(C("k2"), nullptr), 0);
    EXPECT_EQ(head->setNextKeyValue(C("k3"), C("v3")), -1); // a successor exists
    EXPECT_STREQ(head->getNextKeyValue()->m_pKey, "k2");
    EXPECT_EQ(head->getNextKeyValue()->m_pValue, nullptr);
    EXPECT_EQ(head->getNextKeyValue()->setKeyValue(nullptr, C("v")), 0);
    EXPECT_EQ(head->getNextKeyValue()->m_pKey, nullptr);

    EXPECT_EQ(section.setNextSection(nullptr), 0);
    EXPECT_EQ(section.setNextSection(C("T")), -1);
    EXPECT_EQ(section.getNextSection()->m_pName, nullptr);

    // Copies, not the caller's buffers.
    char buf[] = "key";
    Mvt_Ini::LLKeyValue pair(buf, buf);
    buf[0] = 'X';
    EXPECT_STREQ(pair.m_pKey, "key");
    EXPECT_STREQ(pair.m_pValue, "key");
}

TEST(MvtIniNodes, AppendAndFindLast)
{
    Mvt_Ini ini;
    EXPECT_EQ(ini.findLastSection(), nullptr);
    EXPECT_EQ(ini.appendKeyValue(nullptr, C("k"), C("v")), nullptr);
    Mvt_Ini::LLSection* a = ini.appendSection(C("A"));
    Mvt_Ini::LLSection* b = ini.appendSection(C("B"));
    EXPECT_EQ(ini.m_pSectionCursor, b);
    ini.m_pSectionCursor = a;
    EXPECT_EQ(ini.findLastSection(), b); // walks, then moves the cursor
    EXPECT_EQ(ini.m_pSectionCursor, b);
    EXPECT_EQ(ini.findLastKeyValue(a), nullptr);
    Mvt_Ini::LLKeyValue* first = ini.appendKeyValue(a, C("k"), C("1"));
    Mvt_Ini::LLKeyValue* second = ini.appendKeyValue(a, C("k"), C("2"));
    EXPECT_EQ(ini.findLastKeyValue(a), second);
    EXPECT_EQ(ini.findKeyValue(a, C("k")), first); // duplicates: the first one wins
}

TEST(MvtIniNodes, LongChainsAreDestroyedWithoutRecursion)
{
    // A million pairs and sections: a recursive destructor would exhaust the stack.
    Mvt_Ini ini;
    Mvt_Ini::LLSection* s = ini.appendSection(C("S"));
    Mvt_Ini::LLKeyValue* tail = ini.appendKeyValue(s, C("k"), C("v"));
    for (int i = 0; i < 1000000; ++i) {
        tail->setNextKeyValue(C("k"), C("v"));
        tail = tail->getNextKeyValue();
    }
    Mvt_Ini::LLSection* last = s;
    for (int i = 0; i < 1000000; ++i) {
        last->setNextSection(C("T"));
        last = last->getNextSection();
    }
}

} // namespace
