// Model of the 2D graphics engine behind "/dev/se0".
#include "SeEngineModel.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/mman.h>

#include "FpPhysicalMemory.h"

namespace sim
{

namespace
{

const size_t kPage = 4096;
const uint32_t kRingBytes = 0x4000;
const off_t kRingOffset = 0x10140000;
const off_t kRegisterOffset = 0x1800C000;
enum {
    kReadPtr = 8,
    kWritePtr = 12,
    kControl = 600,
    kStatus = 604,
    kCountLo = 620,
    kCountHi = 624
};
const size_t kCompletedLo = 6; // shared block word the driver copies the count into

volatile uint32_t* newPage()
{
    void* p =
        __real_mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return static_cast<volatile uint32_t*>(p);
}

uint32_t load(volatile uint32_t* p)
{
    return __atomic_load_n(const_cast<uint32_t*>(p), __ATOMIC_SEQ_CST);
}
void store(volatile uint32_t* p, uint32_t v)
{
    __atomic_store_n(const_cast<uint32_t*>(p), v, __ATOMIC_SEQ_CST);
}

// Words an instruction takes, by its opcode in bits 0-3.
uint32_t wordsOf(uint32_t opcode)
{
    switch (opcode) {
    case 0x1:
        return 2; // write register: offset word, value
    case 0x5:
        return 3; // blit
    case 0xD:
        return 4; // blit with extension
    default:
        return 1; // no-op and anything unknown
    }
}

} // namespace

SeEngineModel::SeEngineModel() : counters_(newPage()), ring_(newPage()), regs_(nullptr)
{
    __real_munmap(const_cast<uint32_t*>(ring_), kPage);
    ring_ = static_cast<volatile uint32_t*>(__real_mmap(nullptr, kRingBytes, PROT_READ | PROT_WRITE,
                                                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    regs_ = newPage();
    counters_[1] = kRingBase;
    counters_[3] = kRingBase;
    counters_[4] = kRingBytes;
    regs_[kReadPtr] = kRingBase;
    regs_[kWritePtr] = kRingBase;
    regs_[kStatus] = 1;
    thread_ = std::thread([this] { loop(); });
}

SeEngineModel::~SeEngineModel()
{
    quit_ = true;
    thread_.join();
    __real_munmap(const_cast<uint32_t*>(counters_), kPage);
    __real_munmap(const_cast<uint32_t*>(ring_), kRingBytes);
    __real_munmap(const_cast<uint32_t*>(regs_), kPage);
}

// Under the lock: once it returns, no consumption that began before is still
// going, and none begins until the engine runs again.
void SeEngineModel::SetRunning(bool running)
{
    std::lock_guard<std::mutex> g(lock_);
    running_ = running;
}

void SeEngineModel::RunPending(size_t most)
{
    std::lock_guard<std::mutex> g(lock_);
    consume(most);
}

void SeEngineModel::MarkLooks()
{
    std::lock_guard<std::mutex> g(lock_);
    // The complement of the count the registers hold: no look copies it.
    lookMark_ = ~load(&regs_[kCountLo]);
    store(&counters_[kCompletedLo], lookMark_);
}

bool SeEngineModel::WaitForALook(std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (load(&counters_[kCompletedLo]) == lookMark_) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

void SeEngineModel::SetPace(std::chrono::microseconds pace)
{
    std::lock_guard<std::mutex> g(lock_);
    pace_ = pace;
}

void SeEngineModel::SetCount(uint64_t count)
{
    std::lock_guard<std::mutex> g(lock_);
    completed_ = count;
    store(&regs_[kCountLo], static_cast<uint32_t>(count));
    store(&regs_[kCountHi], static_cast<uint32_t>(count >> 32));
    counters_[6] = static_cast<uint32_t>(count);
    counters_[7] = static_cast<uint32_t>(count >> 32);
    counters_[8] = static_cast<uint32_t>(count);
    counters_[9] = static_cast<uint32_t>(count >> 32);
}

void SeEngineModel::loop()
{
    while (!quit_) {
        std::chrono::microseconds pause(100);
        {
            // Checked under the lock, so that a stop cannot fall between the
            // check and the consumption.
            std::lock_guard<std::mutex> g(lock_);
            if (running_ && (busy_ || (load(&regs_[kControl]) & 1))) {
                consume(pace_.count() > 0 ? 1 : SIZE_MAX);
                if (pace_.count() > 0)
                    pause = pace_;
            }
        }
        std::this_thread::sleep_for(pause);
    }
}

void SeEngineModel::consume(size_t most)
{
    store(&regs_[kStatus], 0);
    if (load(&regs_[kControl]) & 1)
        ++starts_;
    store(&regs_[kControl], 0); // cleared first: a start written meanwhile is seen next time
    const uint32_t base = counters_[1];
    const uint32_t size = counters_[4] && counters_[4] <= kRingBytes ? counters_[4] : kRingBytes;
    uint32_t rp = (load(&regs_[kReadPtr]) - base) % size;
    const uint32_t wp = (load(&regs_[kWritePtr]) - base) % size;
    for (size_t done = 0; rp != wp && done < most; ++done) {
        Instruction in;
        in.opcode = ring_[rp / 4] & 0xF;
        const uint32_t n = wordsOf(in.opcode);
        for (uint32_t i = 0; i < n && rp != wp; ++i) {
            const uint32_t w = ring_[rp / 4];
            in.words.push_back(w);
            consumed_.push_back(w);
            rp = (rp + 4) % size;
        }
        if (in.words.size() < n)
            errors_.push_back("instruction cut by the write pointer");
        else
            execute(in);
        instructions_.push_back(in);
        ++completed_;
    }
    store(&regs_[kReadPtr], base + rp);
    store(&regs_[kCountHi], static_cast<uint32_t>(completed_ >> 32));
    store(&regs_[kCountLo], static_cast<uint32_t>(completed_));
    busy_ = rp != wp;
    if (!busy_)
        store(&regs_[kStatus], 1);
}

uint32_t SeEngineModel::reg(uint32_t byteOffset) const
{
    return regs_[byteOffset / 4];
}

void SeEngineModel::execute(const Instruction& in)
{
    const uint32_t w0 = in.words[0];
    if (in.opcode == 0x1) {
        const uint32_t offset = (w0 & 0x10000) ? (w0 >> 4 & 0xFF) : (w0 >> 4 & 0xFFF);
        if (offset + 4 > kPage || (offset & 3)) {
            errors_.push_back("register write outside the register space: " +
                              std::to_string(offset));
            return;
        }
        // The control, status, pointer and count words belong to the engine.
        const uint32_t word = offset / 4;
        if (word == kControl || word == kStatus || word == kReadPtr || word == kWritePtr ||
            word == kCountLo || word == kCountHi) {
            errors_.push_back("register write to an engine word: " + std::to_string(offset));
            return;
        }
        store(&regs_[word], in.words[1]);
    } else if (in.opcode == 0x5 || in.opcode == 0xD) {
        if (in.words[2] & (1u << 24))
            fill(w0, in.words[2]);
    }
}

void SeEngineModel::fill(uint32_t w0, uint32_t w2)
{
    const uint32_t slot = w2 >> 30 & 1;
    Fill f;
    f.base = reg(208 + 4 * slot);
    f.pitch = reg(224 + 4 * slot) & 0xFFFF;
    f.x = w2 & 0xFFF;
    f.y = w2 >> 12 & 0xFFF;
    f.width = w0 >> 4 & 0xFFF;
    f.height = w0 >> 16 & 0xFFF;
    const uint32_t cf = reg(96);
    f.format = cf & 0xF;
    const uint32_t bpp = PixelBytes(f.format);
    if (!bpp) {
        errors_.push_back("fill of colour format " + std::to_string(f.format));
        return;
    }
    f.pixel = PixelValue(f.format, (cf & (1u << 5)) != 0, reg(144), reg(160));
    const bool reversed = (cf & (1u << 18)) && (cf & (1u << 17));
    uint8_t bytes[4];
    StorePixel(f.format, f.pixel, reversed, bytes);
    fills_.push_back(f);
    if (f.width == 0 || f.height == 0)
        return;
    const size_t span = static_cast<size_t>(f.y + f.height - 1) * f.pitch + (f.x + f.width) * bpp;
    char* mem = static_cast<char*>(FpPhysToHost(f.base, span));
    if (!mem || (f.x + f.width) * bpp > f.pitch) {
        errors_.push_back("fill outside simulated memory");
        return;
    }
    for (uint32_t row = 0; row < f.height; ++row) {
        char* p = mem + static_cast<size_t>(f.y + row) * f.pitch + f.x * bpp;
        for (uint32_t col = 0; col < f.width; ++col, p += bpp)
            std::memcpy(p, bytes, bpp);
    }
}

uint32_t SeEngineModel::PixelBytes(uint32_t format)
{
    switch (format) {
    case 7:
        return 4;
    case 4:
    case 5:
    case 6:
        return 2;
    case 2:
    case 3:
        return 1;
    default:
        return 0;
    }
}

uint32_t SeEngineModel::PixelValue(uint32_t format, bool alphaLast, uint32_t colour, uint32_t alpha)
{
    switch (PixelBytes(format)) {
    case 4:
        return alphaLast ? (colour << 8 | (alpha & 0xFF)) : (alpha << 24 | (colour & 0xFFFFFF));
    case 2:
        return colour & 0xFFFF;
    default:
        return colour & 0xFF;
    }
}

void SeEngineModel::StorePixel(uint32_t format, uint32_t value, bool reversed, uint8_t* out)
{
    const uint32_t bpp = PixelBytes(format);
    for (uint32_t i = 0; i < bpp; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * (reversed ? bpp - 1 - i : i)));
}

uint32_t SeEngineModel::LoadPixel(uint32_t format, bool reversed, const uint8_t* in)
{
    const uint32_t bpp = PixelBytes(format);
    uint32_t value = 0;
    for (uint32_t i = 0; i < bpp; ++i)
        value |= static_cast<uint32_t>(in[i]) << (8 * (reversed ? bpp - 1 - i : i));
    return value;
}

uint32_t SeEngineModel::ToArgb(uint32_t format, bool alphaLast, uint32_t v)
{
    if (format == 7)
        return alphaLast ? ((v & 0xFF) << 24 | v >> 8) : v;
    if (format == 4) {
        const uint32_t r = v >> 11 & 0x1F, g = v >> 5 & 0x3F, b = v & 0x1F;
        return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
    return 0;
}

int SeEngineModel::Open(int, int)
{
    if (failOpen) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

void* SeEngineModel::Mmap(int, void*, size_t len, int, int, off_t offset)
{
    std::lock_guard<std::mutex> g(lock_);
    mapped_.push_back(offset);
    int which = offset == 0 ? 0 : offset == kRingOffset ? 1 : offset == kRegisterOffset ? 2 : -1;
    const size_t limit = which == 1 ? kRingBytes : kPage;
    if (which < 0 || which == failMapping || len > limit) {
        errno = which == failMapping ? ENOMEM : EINVAL;
        return MAP_FAILED;
    }
    volatile uint32_t* p = which == 0 ? counters_ : which == 1 ? ring_ : regs_;
    return const_cast<uint32_t*>(p);
}

int SeEngineModel::Munmap(void*, size_t)
{
    return 0;
}

std::vector<SeEngineModel::Instruction> SeEngineModel::Instructions()
{
    std::lock_guard<std::mutex> g(lock_);
    return instructions_;
}
std::vector<uint32_t> SeEngineModel::ConsumedWords()
{
    std::lock_guard<std::mutex> g(lock_);
    return consumed_;
}
std::vector<SeEngineModel::Fill> SeEngineModel::Fills()
{
    std::lock_guard<std::mutex> g(lock_);
    return fills_;
}
std::vector<std::string> SeEngineModel::Errors()
{
    std::lock_guard<std::mutex> g(lock_);
    return errors_;
}
uint64_t SeEngineModel::Completed()
{
    std::lock_guard<std::mutex> g(lock_);
    return completed_;
}
int SeEngineModel::Starts()
{
    std::lock_guard<std::mutex> g(lock_);
    return starts_;
}
std::vector<off_t> SeEngineModel::MappedOffsets()
{
    std::lock_guard<std::mutex> g(lock_);
    return mapped_;
}

} // namespace sim
