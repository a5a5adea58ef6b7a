// flashpane's reduced resource manager: no manager without a resource
// directory, the language from the settings (sixteen string tables), tables
// made on the first load and their diagnostics.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "NotAFile.h"
#include "SetupClassFake.h"
#include "TestFiles.h"
#include "resource.h"

namespace
{

class ResourceFp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir_ = testing_support::MakeTempDir("resource-fp");
        path_.assign(dir_.begin(), dir_.end());
        path_.push_back('\0');
        settings_.Install();
        ResourceMgr::m_ResourcePath = path_.data();
        ResourceMgr::m_StringNum = 3;
    }
    void TearDown() override
    {
        delete ResourceMgr::p.m_p;
        ResourceMgr::p.m_p = nullptr;
        ResourceMgr::m_ResourcePath = nullptr;
        ResourceMgr::m_StringNum = 0;
    }
    ResourceMgr* Create(std::string* printed)
    {
        ::testing::internal::CaptureStdout();
        ResourceMgr* manager = ResourceMgr::GetInstance();
        fflush(stdout);
        *printed = ::testing::internal::GetCapturedStdout();
        return manager;
    }

    std::string dir_;
    std::vector<char> path_;
    SetupClassFake settings_;
};

TEST_F(ResourceFp, NoResourceDirectoryNoManager)
{
    ResourceMgr::m_ResourcePath = nullptr;
    std::string printed;
    EXPECT_EQ(nullptr, Create(&printed));
    EXPECT_EQ("ResourceMgr: no resource directory (m_ResourcePath != 0 fails)\n", printed);
}

// A FIFO with no writer, a directory, a device or a socket in place of the
// string table: refused at once with a line naming it, and no manager.
TEST_F(ResourceFp, AStringTableThatIsNoRegularFileIsRefusedAtOnce)
{
    const std::string table = dir_ + "/ENGLISH.str";
    for (const auto& c : testing_support::kNotAFiles) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testing_support::PutNotAFile(table, c.kind));
        ResourceMgr* manager = nullptr;
        std::string printed;
        const auto took =
            testing_support::TimeBounded([&] { manager = Create(&printed); }, {table});
        EXPECT_LT(took, std::chrono::seconds(1));
        EXPECT_EQ(nullptr, manager);
        EXPECT_NE(std::string::npos, printed.find("ResourceMgr: " + table + " is " + c.said +
                                                  ", not read: no strings from it\n"))
            << printed;
        testing_support::RemoveNotAFile(table);
    }
}

TEST_F(ResourceFp, SixteenTablesByTheSettingsLanguage)
{
    const struct {
        int language;
        const char* file; // the one it opens
    } cases[] = {
        {0, "ENGLISH.str"},     {1, "CHINESE.str"},  {7, "KOREAN.str"},   {10, "SCHINESE.str"},
        {15, "VIETNAMESE.str"}, {16, "ENGLISH.str"}, {-2, "ENGLISH.str"},
    };
    for (const auto& c : cases) {
        settings_.osdLanguage = osd_language(c.language);
        std::string printed;
        EXPECT_EQ(nullptr, Create(&printed));
        EXPECT_EQ("file open error :: " + dir_ + "/" + c.file + "!\nstring table not found!!\n",
                  printed)
            << c.language;
        // No range check and no write-back in this build.
        EXPECT_EQ(c.language, static_cast<int>(settings_.osdLanguage));

        testing_support::WriteFile(dir_ + "/" + c.file, "a\nb\nc\n");
        EXPECT_NE(nullptr, Create(&printed)) << c.language;
        delete ResourceMgr::p.m_p;
        ResourceMgr::p.m_p = nullptr;
        unlink((dir_ + "/" + c.file).c_str());
    }
}

TEST_F(ResourceFp, ShortTableDiagnosticsInDecimal)
{
    testing_support::WriteFile(dir_ + "/ENGLISH.str", "a\nbc");
    std::string printed;
    EXPECT_EQ(nullptr, Create(&printed));
    EXPECT_NE(std::string::npos, printed.find("m_StringNum:3\ni:2 \nstrPtr:")) << printed;
    EXPECT_NE(std::string::npos,
              printed.find("fileSize:4\nstrPtr-m_pStringContent :4 \n"
                           "!!!!!!!!!! string table error !!!!!!!!!!\nstring table not found!!\n"))
        << printed;

    // A later load with a valid table succeeds on the table made by the first.
    testing_support::WriteFile(dir_ + "/ENGLISH.str", "a\nb\nc\n");
    EXPECT_NE(nullptr, Create(&printed));
    EXPECT_TRUE(ResourceMgr::p.m_p->LoadStringTable((dir_ + "/ENGLISH.str").c_str()));
}

} // namespace
