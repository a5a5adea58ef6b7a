// The resource manager on small resource directories made by each test:
// construction, string tables, the name index, placeholder expansion, images
// with reference counts, paths, theme colours and colour text.
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "NotAFile.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"
#include "ResourceFixture.h"

using resource_test::Lines;
using resource_test::ResourceTest;

namespace
{

const auto kAtOnce = std::chrono::seconds(1);

std::string Str(const char* s)
{
    return s != nullptr ? std::string(s) : std::string("(null)");
}

// ---- Construction ------------------------------------------------------------

using ResourceDeathTest = ResourceTest;

TEST_F(ResourceDeathTest, MissingConfigurationStopsWithTheAssertionNamingIt)
{
    const char* images[] = {"a.png"};
    char path[] = "/tmp";
    const struct {
        char* dir;
        int strings;
        const char* const* names;
        int count;
        const char* expression;
    } cases[] = {
        {nullptr, 3, images, 1, "m_ResourcePath != 0"},
        {path, 0, images, 1, "m_StringNum != 0"},
        {path, 3, nullptr, 1, "pImageFileNameArray != 0"},
        {path, 3, images, 0, "ImageFileNameArraySize != 0"},
    };
    for (const auto& c : cases) {
        ResourceMgr::Init(c.dir, c.strings, c.names, c.count, nullptr);
        // Without a directory GetInstance makes no manager (below): the
        // constructor itself still stops.
        EXPECT_DEATH(c.dir != nullptr ? ResourceMgr::GetInstance() : new ResourceMgr(),
                     std::string("resource:[0-9]+: ResourceMgr::ResourceMgr\\(\\): Assertion `") +
                         c.expression + "' failed")
            << c.expression;
    }
}

TEST_F(ResourceTest, WithoutADirectoryNoManagerAndTheNextCallTriesAgain)
{
    const char* images[] = {"a.png"};
    ResourceMgr::Init(nullptr, 3, images, 1, nullptr);
    std::string printed;
    EXPECT_EQ(nullptr, Create(&printed));
    EXPECT_EQ("ResourceMgr: no resource directory (m_ResourcePath != 0 fails)\n", printed);
    EXPECT_EQ(nullptr, static_cast<ResourceMgr*>(ResourceMgr::p));

    Write("ENGLISH.str", Lines(3));
    Configure(3);
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    char* s = nullptr;
    EXPECT_EQ(1, manager->GetString(1, &s));
    EXPECT_STREQ("s1", s);
}

TEST_F(ResourceTest, NoLoadableTableMeansNoManagerAndTheNextCallTriesAgain)
{
    Configure(3);
    std::string printed;
    EXPECT_EQ(nullptr, Create(&printed));
    EXPECT_NE(std::string::npos, printed.find("file open error :: " + dir_ + "/ENGLISH.str!\n"));
    EXPECT_NE(std::string::npos, printed.find("string table not found!!\n"));
    EXPECT_EQ(nullptr, static_cast<ResourceMgr*>(ResourceMgr::p));

    Write("ENGLISH.str", Lines(3));
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(manager, ResourceMgr::GetInstance());
    char* s = nullptr;
    EXPECT_EQ(1, manager->GetString(2, &s));
    EXPECT_STREQ("s2", s);
}

TEST_F(ResourceTest, LanguageFromTheSettingsOutOfRangeBecomesZeroAndIsWrittenBack)
{
    for (const char* file :
         {"ENGLISH.str", "SPANISH.str", "FRENCH.str", "RUSSIAN.str", "GERMANY.str", "ITALIAN.str"})
        Write(file, Lines(2, std::string(file).substr(0, 3)));
    Configure(2);
    const struct {
        int stored;
        int language; // GetLanguage afterwards
        int settings; // what the settings hold afterwards
        const char* loaded;
    } cases[] = {
        {0, 0, 0, "ENG0"},    {2, 2, 2, "FRE0"},  {5, 5, 5, "ITA0"},  {6, 6, 6, "ENG0"},
        {17, 17, 17, "ENG0"}, {18, 0, 0, "ENG0"}, {-1, 0, 0, "ENG0"}, {1000, 0, 0, "ENG0"},
    };
    for (const auto& c : cases) {
        settings_.osdLanguage = osd_language(c.stored);
        ResourceMgr* manager = Create();
        ASSERT_NE(nullptr, manager) << c.stored;
        char* s = nullptr;
        EXPECT_EQ(1, manager->GetString(0, &s));
        EXPECT_STREQ(c.loaded, s) << c.stored;
        EXPECT_EQ(c.language, manager->GetLanguage(99)) << c.stored;
        EXPECT_EQ(c.settings, static_cast<int>(settings_.osdLanguage)) << c.stored;
        delete ResourceMgr::p.m_p;
        ResourceMgr::p.m_p = nullptr;
    }
}

TEST_F(ResourceTest, SetLanguageWithoutAnEntryLoadsLanguageZeroAndKeepsTheLanguageAsked)
{
    Write("ENGLISH.str", Lines(2, "en"));
    Write("SPANISH.str", Lines(2, "es"));
    Configure(2);
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    for (int language : {1, 9, -3, 17, 1}) {
        EXPECT_TRUE(manager->SetLanguage(language)) << language;
        char* s = nullptr;
        manager->GetString(1, &s);
        EXPECT_STREQ(language == 1 ? "es1" : "en1", s) << language;
        EXPECT_EQ(language, manager->GetLanguage(0));
    }
}

TEST_F(ResourceTest, HolderDestructorDeletesTheManager)
{
    Write("ENGLISH.str", Lines(2));
    Configure(2);
    {
        ResourceMgr::AutoPtr holder = {Create()};
        ASSERT_NE(nullptr, holder.m_p);
        ResourceMgr::p.m_p = nullptr; // the local holder owns it now; LSan sees a leak otherwise
    }
    // After a deletion the next GetInstance makes a new manager from the same configuration.
    EXPECT_NE(nullptr, Create());
}

// ---- String tables -----------------------------------------------------------

TEST_F(ResourceTest, StringTablesShortExactLongAndCarriageReturns)
{
    const struct {
        const char* what;
        std::string content;
        bool loads;
        std::vector<const char*> strings; // ids 0..3 when it loads
        std::string printed;              // expected in the output when it fails
    } cases[] = {
        {"exact", "a\nb\nc\nd\n", true, {"a", "b", "c", "d"}, ""},
        {"long", "a\nb\nc\nd\ne\nf", true, {"a", "b", "c", "d"}, ""},
        {"carriage returns kept", "a\r\nb\r\n\nd\n", true, {"a\r", "b\r", "", "d"}, ""},
        {"empty lines", "\n\n\n\n", true, {"", "", "", ""}, ""},
        {"one line short", "a\nb\nc\n", false, {}, "m_StringNum:4\ni:4 \nstrPtr:"},
        {"last line without feed", "a\nb\nc\nd", false, {}, "fileSize:7\n"},
        {"empty file", "", false, {}, ""},
    };
    for (const auto& c : cases) {
        Write("ENGLISH.str", c.content);
        Configure(4);
        std::string printed;
        ResourceMgr* manager = Create(&printed);
        if (!c.loads) {
            EXPECT_EQ(nullptr, manager) << c.what;
            EXPECT_NE(std::string::npos, printed.find(c.printed)) << c.what << ": " << printed;
            if (!c.content.empty()) {
                EXPECT_NE(std::string::npos,
                          printed.find("!!!!!!!!!! string table error !!!!!!!!!!\n"))
                    << c.what;
            }
            EXPECT_NE(std::string::npos, printed.find("string table not found!!\n")) << c.what;
            continue;
        }
        ASSERT_NE(nullptr, manager) << c.what;
        for (int id = 0; id < 4; ++id) {
            char* s = nullptr;
            EXPECT_EQ(1, manager->GetString(id, &s)) << c.what;
            EXPECT_EQ(std::string(c.strings[id]), Str(s)) << c.what << " id " << id;
        }
        delete ResourceMgr::p.m_p;
        ResourceMgr::p.m_p = nullptr;
    }
}

TEST_F(ResourceTest, OutOfRangeIdsAreRefusedAndLeaveTheOutputAlone)
{
    Write("ENGLISH.str", Lines(5));
    Configure(5);
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    for (int id : {5, 6, -1, 1 << 30}) {
        char marker[] = "unchanged";
        char* s = marker;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(0, manager->GetString(id, &s)) << id;
        fflush(stdout);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(marker, s);
        EXPECT_EQ("resource(349)-GetString: NO physic strings ID = (" + std::to_string(id) + "),\n",
                  printed);
    }
}

TEST_F(ResourceTest, AFailedReloadLeavesNoTable)
{
    Write("ENGLISH.str", Lines(3));
    Write("SPANISH.str", "only\none\n");
    Write("FRENCH.str", "");
    Write("id_list.txt", "NAME\n");
    Configure(3);
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    for (int language : {1, 2}) {
        ASSERT_TRUE(manager->SetLanguage(0));
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(manager->SetLanguage(language));
        ::testing::internal::GetCapturedStdout();
        char* s = nullptr;
        EXPECT_EQ(0, manager->GetString(0, &s)) << language;
        EXPECT_EQ(nullptr, s);
        // Placeholders then resolve to their names alone.
        char out[32];
        EXPECT_EQ(1, manager->GetStringEx(const_cast<char*>("x $[NAME] y"), out, sizeof out));
        EXPECT_STREQ("NAME", out);
    }
    // A file that cannot be opened keeps the table that was loaded.
    ASSERT_TRUE(manager->SetLanguage(0));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(manager->LoadStringTable((dir_ + "/absent.str").c_str()));
    EXPECT_EQ("file open error :: " + dir_ + "/absent.str!\n",
              ::testing::internal::GetCapturedStdout());
    char* s = nullptr;
    EXPECT_EQ(1, manager->GetString(1, &s));
    EXPECT_STREQ("s1", s);
}

// A FIFO with no writer, a directory, a device or a socket in place of the
// string table or of the name index (files a host or an update writes) is
// refused at once with a line naming it: without the table there is no
// manager; without the index a name is its own string; a reload from one
// keeps the table that was loaded.
TEST_F(ResourceTest, AStringTableOrIndexThatIsNoRegularFileIsRefusedAtOnce)
{
    const std::string table = dir_ + "/ENGLISH.str", index = dir_ + "/id_list.txt";
    Configure(3);
    for (const auto& c : testing_support::kNotAFiles) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testing_support::PutNotAFile(table, c.kind));
        ResourceMgr* manager = nullptr;
        std::string printed;
        auto took = testing_support::TimeBounded([&] { manager = Create(&printed); }, {table});
        RecordProperty(std::string("string table on ") + c.name + " (us)", took.count());
        EXPECT_LT(took, kAtOnce);
        EXPECT_EQ(nullptr, manager);
        EXPECT_NE(std::string::npos, printed.find("ResourceMgr: " + table + " is " + c.said +
                                                  ", not read: no strings from it\n"))
            << printed;
        EXPECT_NE(std::string::npos, printed.find("string table not found!!\n"));
        testing_support::RemoveNotAFile(table);

        Write("ENGLISH.str", Lines(3));
        ASSERT_TRUE(testing_support::PutNotAFile(index, c.kind));
        took = testing_support::TimeBounded([&] { manager = Create(&printed); }, {index});
        RecordProperty(std::string("index on ") + c.name + " (us)", took.count());
        EXPECT_LT(took, kAtOnce);
        ASSERT_NE(nullptr, manager);
        EXPECT_NE(std::string::npos, printed.find("ResourceMgr: " + index + " is " + c.said +
                                                  ", not read: no string names\n"))
            << printed;
        char name[] = "s1";
        char* s = nullptr;
        EXPECT_EQ(1, manager->GetString(name, &s));
        EXPECT_EQ(name, s);

        bool loaded = true;
        took = testing_support::TimeBounded(
            [&] {
                ::testing::internal::CaptureStdout();
                loaded = manager->LoadStringTable(index.c_str());
                fflush(stdout);
                printed = ::testing::internal::GetCapturedStdout();
            },
            {index});
        EXPECT_LT(took, kAtOnce);
        EXPECT_FALSE(loaded);
        EXPECT_NE(std::string::npos, printed.find("ResourceMgr: " + index + " is " + c.said +
                                                  ", not read: no strings from it\n"))
            << printed;
        EXPECT_EQ(1, manager->GetString(1, &s));
        EXPECT_STREQ("s1", s);
        delete ResourceMgr::p.m_p;
        ResourceMgr::p.m_p = nullptr;
        testing_support::RemoveNotAFile(index);
        unlink(table.c_str());
    }
}

TEST_F(ResourceTest, ConfigurationChangedAfterCreationNeverOutgrowsTheTables)
{
    Write("ENGLISH.str", Lines(4));
    Configure(4, {"a.png"});
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    const char* more[] = {"a.png", "b.png", "c.png"};
    ResourceMgr::Init(pathBuffer_.data(), 100, more, 3, nullptr);
    EXPECT_TRUE(manager->SetLanguage(0));
    char* s = nullptr;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(0, manager->GetString(50, &s));
    DGIMAGEHDR* header = nullptr;
    EXPECT_EQ(0, manager->LoadImage(2, &header));
    ::testing::internal::GetCapturedStdout();
    manager->UnloadImage(2);
}

// ---- Name index and placeholders ----------------------------------------------

TEST_F(ResourceTest, NamesResolveThroughTheIndexWithoutRegardToCase)
{
    Write("ENGLISH.str", "zero\none\ntwo\nthree\nfour\nConfirm\nsix\nseven\n");
    Configure(8);
    {
        ResourceMgr* manager = Create();
        ASSERT_NE(nullptr, manager);
        char name[] = "OK";
        char* s = nullptr;
        EXPECT_EQ(1, manager->GetString(name, &s));
        EXPECT_EQ(name, s) << "without id_list.txt a name is its own string";
        delete ResourceMgr::p.m_p;
        ResourceMgr::p.m_p = nullptr;
    }
    // Six lines for eight ids: ids 6 and 7 have no name. A line longer than
    // 1023 bytes is read in pieces, each the next id's name.
    const std::string longName(1100, 'L');
    Write("id_list.txt", "Zeta\nalpha\nMiddle\nbeta\n" + longName + "\n");
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    const struct {
        std::string name;
        const char* string; // null: the name itself comes back
    } cases[] = {
        {"Zeta", "zero"},
        {"zeta", "zero"},
        {"ALPHA", "one"},
        {"middle", "two"},
        {"Beta", "three"},
        {"", nullptr},
        {"gamma", nullptr},
        {longName.substr(0, 1023), "four"},
        {longName.substr(1023), "Confirm"},
        {longName, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<char> name(c.name.begin(), c.name.end());
        name.push_back('\0');
        char* s = nullptr;
        EXPECT_EQ(1, manager->GetString(name.data(), &s)) << c.name;
        if (c.string == nullptr)
            EXPECT_EQ(name.data(), s) << c.name;
        else
            EXPECT_STREQ(c.string, s) << c.name;
    }
    char* s = nullptr;
    EXPECT_EQ(0, manager->GetString(static_cast<char*>(nullptr), &s));
}

TEST_F(ResourceTest, PlaceholderExpansion)
{
    Write("ENGLISH.str", "\nA-string\n\n\n\nConfirm\n\n");
    Write("id_list.txt", "EMPTY\nX\n\n\n\nOK\n");
    Configure(7);
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    const std::string longName(300, 'n');
    const struct {
        std::string text;
        unsigned size;
        std::string out;
        int result;
    } cases[] = {
        {"Press $[OK] now", 64, "Press Confirm now", 1},
        {"Press $[ok] now", 64, "Press Confirm now", 1},
        {"no placeholder", 64, "no placeholder", 0},
        {"$[OK", 64, "$[OK", 0},
        {"$[XYZ]", 64, "XYZ", 1},
        {"A $[X] B $[OK]", 64, "A A-string B Confirm", 1},
        {"x$[OK]yz", 64, "xConfirmyz", 1},
        {"$[OK]", 64, "Confirm", 1},
        {"$[EMPTY]rest", 64, "rest", 0},
        {"abcdefghijkl", 8, "abcdefg", 0},
        {"Press $[OK] now", 10, "Press Con", 1},
        {"Press $[OK] now", 7, "Press ", 0},
        {"Press $[OK] now", 1, "", 0},
        {"$[OK] and $[OK]", 12, "Confirm and", 1},
        {"] $[OK] [$", 64, "] Confirm [$", 1},
        {"$[" + longName + "]tail", 600, longName.substr(0, 255) + "tail", 1},
    };
    for (const auto& c : cases) {
        std::vector<char> text(c.text.begin(), c.text.end());
        text.push_back('\0');
        std::vector<char> out(c.size + 4, '#');
        EXPECT_EQ(c.result, manager->GetStringEx(text.data(), out.data(), c.size)) << c.text;
        EXPECT_EQ(c.out, std::string(out.data())) << c.text << " size " << c.size;
        EXPECT_EQ('#', out[c.size]) << "wrote past size for " << c.text;
    }
    // Nothing to do: result 0 and nothing written.
    char out[8] = "keep";
    char empty[] = "";
    char text[] = "text";
    EXPECT_EQ(0, manager->GetStringEx(nullptr, out, sizeof out));
    EXPECT_EQ(0, manager->GetStringEx(empty, out, sizeof out));
    EXPECT_EQ(0, manager->GetStringEx(text, nullptr, sizeof out));
    EXPECT_EQ(0, manager->GetStringEx(text, out, 0));
    EXPECT_STREQ("keep", out);
}

// A text of many placeholders is expanded whole on a small thread stack, as
// a host's worker thread would have.
TEST_F(ResourceTest, ManyPlaceholdersOnASmallThreadStack)
{
    Write("ENGLISH.str", "\nA-string\n\n\n\nConfirm\n\n");
    Write("id_list.txt", "EMPTY\nX\n\n\n\nOK\n");
    Configure(7);
    ResourceMgr* manager = Create();
    ASSERT_NE(nullptr, manager);
    const int kPlaceholders = 50000;
    struct Job {
        ResourceMgr* manager;
        std::string text;
        std::vector<char> out;
        int result;
    } job{manager, "", {}, -1};
    for (int i = 0; i < kPlaceholders; ++i)
        job.text += i % 2 ? "$[OK]-" : "$[x]";
    job.text.push_back('\0');
    std::string expected;
    for (int i = 0; i < kPlaceholders; ++i)
        expected += i % 2 ? "Confirm-" : "A-string";
    job.out.assign(expected.size() + 8, '#');

    pthread_attr_t attr;
    ASSERT_EQ(0, pthread_attr_init(&attr));
    ASSERT_EQ(0, pthread_attr_setstacksize(&attr, 256 * 1024));
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(
                     &thread, &attr,
                     [](void* p) -> void* {
                         Job* j = static_cast<Job*>(p);
                         j->result = j->manager->GetStringEx(&j->text[0], j->out.data(),
                                                             (unsigned)j->out.size());
                         return nullptr;
                     },
                     &job));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(1, job.result);
    EXPECT_EQ(expected, std::string(job.out.data()));

    // The same text into a buffer that ends inside the tenth expansion.
    std::vector<char> small(77, '#');
    EXPECT_EQ(1, manager->GetStringEx(&job.text[0], small.data(), 76));
    EXPECT_EQ(expected.substr(0, 75), std::string(small.data()));
    EXPECT_EQ('#', small[76]);
}

// ---- Images ------------------------------------------------------------------

class ResourceImages : public ResourceTest
{
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        Write("ENGLISH.str", Lines(2));
        Write("img/b.png", imagefiles::Bmp(7, 4, 24)); // a bitmap whatever its name says
        Write("img/c.bmp", "neither kind of image");
        ASSERT_TRUE(imagefiles::WritePng(dir_ + "/img/a.png",
                                         imagefiles::RgbaPng(5, 3, [](int, int) { return 0u; })));
        Configure(2, {"img/a.png", "img/b.png", "img/c.bmp"});
        manager_ = Create();
        ASSERT_NE(nullptr, manager_);
    }
    // LoadImage with the lines it printed that tell about a loader's failure.
    int Load(int index, DGIMAGEHDR** out, std::string* failures)
    {
        ::testing::internal::CaptureStdout();
        const int result = manager_->LoadImage(index, out);
        fflush(stdout);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        failures->clear();
        size_t at = 0;
        while ((at = printed.find("Loading ", at)) != std::string::npos) {
            const size_t end = printed.find('\n', at);
            *failures += printed.substr(at, end - at + 1);
            at = end;
        }
        return result;
    }
    ResourceMgr* manager_ = nullptr;
};

TEST_F(ResourceImages, LoaderOrderFollowsTheLastKindLoaded)
{
    const struct {
        int index;
        bool flagBefore;
        const char* failures;
        int width; // 0: no header
        bool flagAfter;
    } cases[] = {
        {0, true, "", 5, true},
        {1, true, "Loading Png File [1] Failed.\n", 7, false},
        {0, false, "", 5, true},
        {2, true, "Loading Png File [2] Failed.\nLoading Bmp File [2] Failed.\n", 0, true},
        {2, false, "Loading Png File [2] Failed.\n", 0, false},
        {1, false, "", 7, false},
    };
    for (const auto& c : cases) {
        s_bLastImageWasPng = c.flagBefore;
        DGIMAGEHDR* header = reinterpret_cast<DGIMAGEHDR*>(this);
        std::string failures;
        EXPECT_EQ(1, Load(c.index, &header, &failures));
        EXPECT_EQ(c.failures, failures) << c.index;
        if (c.width == 0) {
            EXPECT_EQ(nullptr, header);
        } else {
            ASSERT_NE(nullptr, header);
            EXPECT_EQ(c.width, header->width);
        }
        EXPECT_EQ(c.flagAfter, s_bLastImageWasPng) << c.index;
        manager_->UnloadImage(c.index);
    }
}

TEST_F(ResourceImages, ReferenceCountsKeepTheHeaderUntilTheLastUnload)
{
    DGIMAGEHDR* first = nullptr;
    DGIMAGEHDR* second = nullptr;
    std::string failures;
    ASSERT_EQ(1, Load(0, &first, &failures));
    ASSERT_EQ(1, Load(0, &second, &failures));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);

    // While counted, the header is the one in memory: the file is not read again.
    unlink((dir_ + "/img/a.png").c_str());
    manager_->UnloadImage(0);
    DGIMAGEHDR* third = nullptr;
    ASSERT_EQ(1, Load(0, &third, &failures));
    EXPECT_EQ(first, third);
    EXPECT_EQ(5, third->width);
    manager_->UnloadImage(0);
    manager_->UnloadImage(0);
    // The last unload emptied the entry: the next load reads the (now absent) file.
    DGIMAGEHDR* fourth = reinterpret_cast<DGIMAGEHDR*>(this);
    ASSERT_EQ(1, Load(0, &fourth, &failures));
    EXPECT_EQ(nullptr, fourth);
    manager_->UnloadImage(0);
    manager_->UnloadImage(0); // below zero: nothing happens

    // A failed load is counted and retried on the next load.
    ASSERT_TRUE(imagefiles::WritePng(dir_ + "/img/a.png",
                                     imagefiles::RgbaPng(9, 2, [](int, int) { return 0u; })));
    ASSERT_EQ(1, Load(0, &fourth, &failures));
    ASSERT_NE(nullptr, fourth);
    EXPECT_EQ(9, fourth->width);
    manager_->UnloadImage(0);
}

TEST_F(ResourceImages, IndexesOutsideTheTableAreRefused)
{
    for (int index : {-1, 3, 1000}) {
        DGIMAGEHDR* header = reinterpret_cast<DGIMAGEHDR*>(this);
        std::string failures;
        EXPECT_EQ(0, Load(index, &header, &failures)) << index;
        EXPECT_EQ(reinterpret_cast<DGIMAGEHDR*>(this), header);
        manager_->UnloadImage(index); // nothing happens
        char path[64] = "keep";
        EXPECT_EQ(0, manager_->GetImageFilePath(path, index));
        EXPECT_STREQ("keep", path);
    }
    // Unloading an index never loaded leaves the one loaded alone.
    DGIMAGEHDR* header = nullptr;
    std::string failures;
    Load(1, &header, &failures);
    manager_->UnloadImage(-1);
    manager_->UnloadImage(3);
    DGIMAGEHDR* again = nullptr;
    Load(1, &again, &failures);
    EXPECT_EQ(header, again);
    manager_->UnloadImage(1);
    manager_->UnloadImage(1);
}

TEST_F(ResourceImages, PathsAndTheImageCache)
{
    char out[4200];
    EXPECT_EQ(1, manager_->GetImageFilePath(out, 2));
    EXPECT_EQ(dir_ + "/img/c.bmp", out);
    EXPECT_EQ(0, manager_->GetImageFilePath(nullptr, 0));
    EXPECT_EQ(1, manager_->GetFontFilePath(out));
    EXPECT_EQ(dir_ + "/font/AR_EGBJK.ttf", out);
    EXPECT_EQ(0, manager_->GetFontFilePath(nullptr));

    DGIMAGEHDR* header = nullptr;
    std::string failures;
    Load(0, &header, &failures);
    ASSERT_NE(nullptr, header);
    int cache = 0;
    EXPECT_EQ(0, manager_->SetImageCache(header, &cache, 1, 2));
    void* stored = nullptr;
    memcpy(&stored, header->reserved2, sizeof stored);
    EXPECT_EQ(&cache, stored);
    EXPECT_EQ(5, header->width);
    EXPECT_EQ(0, manager_->SetImageCache(nullptr, &cache, 0, 0));
    manager_->UnloadImage(0);
}

// ---- Theme colours and colour text ---------------------------------------------

TEST_F(ResourceTest, ThemeColoursAreAllZeroWithoutATable)
{
    Write("ENGLISH.str", Lines(1));
    Configure(1);
    ResourceMgr* m = Create();
    ASSERT_NE(nullptr, m);
    uint32_t (ResourceMgr::*getters[])(int) = {
        &ResourceMgr::GetFocusBgColor,     &ResourceMgr::GetUnfocusBgColor,
        &ResourceMgr::GetInactiveBgColor,  &ResourceMgr::GetFocusTextColor,
        &ResourceMgr::GetUnfocusTextColor, &ResourceMgr::GetInactiveTextColor,
        &ResourceMgr::GetStaticColor,      &ResourceMgr::GetStatusColor,
        &ResourceMgr::GetWarningColor,     &ResourceMgr::GetReserveColor,
    };
    for (auto getter : getters) {
        for (int i : {-1, 0, 1, 9})
            EXPECT_EQ(0u, (m->*getter)(i));
    }
}

TEST(ConvertStringToColor, ParsesThreeComponentsAndBlanksWhatItRead)
{
    const struct {
        std::string text;
        unsigned int colour;
        std::string after;
    } cases[] = {
        {"{255,128,0}", 0xFFFF8000u, "{" + std::string(10, ' ')},
        {"{300,0,0}", 0xFF000000u, "{3" + std::string(7, ' ')},
        {"{1,2}", 0u, "{  2}"},
        {"{0,0,255}", 0xFF0000FFu, "{" + std::string(8, ' ')},
        {"{12,7,9}", 0xFF0C0709u, "{" + std::string(7, ' ')},
        {"{299,299,299}", 0xFFFFFFFFu, "{" + std::string(12, ' ')},
        {"1,2,3}", 0xFF010203u, std::string(6, ' ')},
        {"{a,b,c}", 0xFF000000u, "{a b c "},
        {"no separators", 0u, "no separators"},
        {"", 0u, ""},
    };
    for (const auto& c : cases) {
        std::vector<char> text(c.text.begin(), c.text.end());
        text.push_back('\0');
        EXPECT_EQ(c.colour, ConvertStringToColor(text.data())) << c.text;
        EXPECT_EQ(c.after, std::string(text.data())) << c.text;
    }
    EXPECT_EQ(0u, ConvertStringToColor(nullptr));
}

} // namespace
