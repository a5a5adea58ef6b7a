// The link-time wrapping itself: device paths reach their model, every other
// path and descriptor the real system call.
#include "SimDevice.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{

struct Call {
    std::string what;
    int fd;
    unsigned long value;
};

// A probe device: records every call, echoes writes back on read, maps one
// page of its own memory and answers one ioctl.
class ProbeDevice : public sim::Device
{
public:
    std::vector<Call> calls;
    std::string pending;
    std::vector<char> page = std::vector<char>(4096, 0);
    bool failOpen = false;

    int Open(int fd, int flags) override
    {
        calls.push_back({"open", fd, static_cast<unsigned long>(flags)});
        if (failOpen) {
            errno = ENODEV;
            return -1;
        }
        return 0;
    }
    int Close(int fd) override
    {
        calls.push_back({"close", fd, 0});
        return 0;
    }
    int Ioctl(int fd, unsigned long req, void* arg) override
    {
        calls.push_back({"ioctl", fd, req});
        if (req != 0x6b01) {
            errno = ENOTTY;
            return -1;
        }
        *static_cast<int*>(arg) = 42;
        return 0;
    }
    void* Mmap(int fd, void*, size_t len, int, int, off_t off) override
    {
        calls.push_back({"mmap", fd, static_cast<unsigned long>(off)});
        if (len > page.size()) {
            errno = EINVAL;
            return MAP_FAILED;
        }
        return page.data();
    }
    int Munmap(void*, size_t len) override
    {
        calls.push_back({"munmap", -1, len});
        return 0;
    }
    ssize_t Read(int fd, void* buf, size_t n) override
    {
        calls.push_back({"read", fd, n});
        size_t k = std::min(n, pending.size());
        std::memcpy(buf, pending.data(), k);
        pending.erase(0, k);
        return static_cast<ssize_t>(k);
    }
    ssize_t Write(int fd, const void* buf, size_t n) override
    {
        calls.push_back({"write", fd, n});
        pending.append(static_cast<const char*>(buf), n);
        return static_cast<ssize_t>(n);
    }
};

class DeviceWrap : public ::testing::Test
{
protected:
    ProbeDevice probe;
    void SetUp() override { sim::Attach("/dev/probe0", &probe); }
    void TearDown() override { sim::Detach("/dev/probe0"); }
};

TEST_F(DeviceWrap, DevicePathReachesTheModelForEveryCall)
{
    int fd = open("/dev/probe0", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(sim::DeviceOf(fd), &probe);

    int value = 0;
    EXPECT_EQ(ioctl(fd, 0x6b01UL, &value), 0);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(ioctl(fd, 0x6b02UL, &value), -1);
    EXPECT_EQ(errno, ENOTTY);

    EXPECT_EQ(write(fd, "ping", 4), 4);
    char buf[8] = {};
    EXPECT_EQ(read(fd, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "ping");

    void* p = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0x1000);
    ASSERT_EQ(p, probe.page.data());
    static_cast<char*>(p)[10] = 'x';
    EXPECT_EQ(probe.page[10], 'x');
    EXPECT_EQ(munmap(p, 4096), 0);
    EXPECT_EQ(close(fd), 0);
    EXPECT_EQ(sim::DeviceOf(fd), nullptr);

    std::vector<std::string> seen;
    for (const Call& c : probe.calls)
        seen.push_back(c.what);
    EXPECT_EQ(seen, (std::vector<std::string>{"open", "ioctl", "ioctl", "write", "read", "mmap",
                                              "munmap", "close"}));
    EXPECT_EQ(probe.calls[5].value, 0x1000u);
}

TEST_F(DeviceWrap, OtherPathsAndDescriptorsGoToTheRealCalls)
{
    const std::string path = testing_support::MakeTempDir("wrap") + "/plain";
    int fd = open(path.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(sim::DeviceOf(fd), nullptr);
    EXPECT_EQ(write(fd, "real", 4), 4);
    void* p = mmap(nullptr, 4, PROT_READ, MAP_SHARED, fd, 0);
    ASSERT_NE(p, MAP_FAILED);
    EXPECT_EQ(std::memcmp(p, "real", 4), 0);
    EXPECT_EQ(munmap(p, 4), 0);
    EXPECT_EQ(close(fd), 0);
    EXPECT_EQ(testing_support::ReadFile(path), "real");
    EXPECT_TRUE(probe.calls.empty());

    // Unattached device paths are real too: they do not exist here.
    EXPECT_EQ(open("/dev/probe1", O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(DeviceWrap, RefusedOpenLeavesNoDescriptorBehind)
{
    probe.failOpen = true;
    int before = sim::OpenDeviceCount();
    EXPECT_EQ(open("/dev/probe0", O_RDWR), -1);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(sim::OpenDeviceCount(), before);
}

TEST(Isolation, PrivateTmpEtcSysAndCpuInfo)
{
    // /sys is an empty tmpfs, /usr/local/etc is writable, /proc/cpuinfo follows the test.
    EXPECT_FALSE(testing_support::FileExists("/sys/class"));
    testing_support::WriteFile("/usr/local/etc/tavrune/probe", "x");
    EXPECT_EQ(testing_support::ReadFile("/usr/local/etc/tavrune/probe"), "x");
    testing_support::SetCpuInfo("processor\t: 0\nprocessor\t: 1\n");
    EXPECT_EQ(testing_support::ReadFile("/proc/cpuinfo"), "processor\t: 0\nprocessor\t: 1\n");
}

} // namespace
