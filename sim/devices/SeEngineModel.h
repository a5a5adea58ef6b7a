// Model of the 2D graphics engine behind "/dev/se0".
//
// It backs the three mappings (shared counters, command ring, registers),
// consumes the ring when register word 600 is written with 7, counts every
// instruction it executes (no-ops included) into register words 620/624,
// carries out register writes and constant-colour fills into the simulated
// physical memory (FpPhysicalMemory.h) at the base and pitch its registers
// hold, and sets the idle bit (word 604 bit 0) when the ring is empty.
//
// Fills: the colour-format register (byte 96) selects the pixel size by its
// low four bits: 7 four bytes, 4, 5 and 6 two bytes, 2 and 3 one byte;
// other formats are recorded as errors and not filled. Format 7 takes its
// alpha from the constant-alpha register (byte 160), at the top (alpha
// location 0) or in the low byte (alpha location 1, bit 5) of the constant
// colour (byte 144). Pixels are stored little-endian; byte-order option 1
// (bit 17, enabled by bit 18) set to 1 stores them byte-reversed. The
// stored pixel rule is PixelValue/StorePixel below, and LoadPixel/ToArgb
// read it back (the display DMA model's picture).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimDevice.h"

namespace sim
{

class SeEngineModel : public Device
{
public:
    static const uint32_t kRingBase = 0x0FF00000; // ring address as the engine sees it

    struct Instruction {
        uint32_t opcode;
        std::vector<uint32_t> words;
    };
    struct Fill {
        uint32_t base, pitch, x, y, width, height, format, pixel;
    };

    SeEngineModel();
    ~SeEngineModel() override;

    // The stored pixel rule of the engine's colour formats.
    static uint32_t PixelBytes(uint32_t format); // 0 for a format the engine cannot fill
    // The pixel value a fill makes of the constant colour and alpha.
    static uint32_t PixelValue(uint32_t format, bool alphaLast, uint32_t colour, uint32_t alpha);
    static void StorePixel(uint32_t format, uint32_t value, bool reversed, uint8_t* out);
    static uint32_t LoadPixel(uint32_t format, bool reversed, const uint8_t* in);
    // A stored value as 32-bit ARGB (formats 7 and 4 (5-6-5)); 0 for others.
    static uint32_t ToArgb(uint32_t format, bool alphaLast, uint32_t value);

    // Started commands are consumed by the engine's own thread while running;
    // stopped, they stay in the ring until RunPending carries out at most
    // `most` of them.
    void SetRunning(bool running);
    void RunPending(size_t most = SIZE_MAX);
    // A slow engine: from now on its thread carries out one instruction per
    // pace, making each step's progress seen (read pointer and completed
    // count) before the next. Zero: all pending instructions in one go.
    void SetPace(std::chrono::microseconds pace);
    // An engine that has run for long: its completed count (registers 620
    // and 624) and the shared block's issued and completed counts stand at
    // count, as they would after that many instructions.
    void SetCount(uint64_t count);
    // The driver copies the count registers into the shared block's completed
    // words each time it looks at them (every look of a wait). MarkLooks puts
    // a value there that the driver never copies; WaitForALook then returns
    // true once the driver has looked since, false when it has not within
    // `bound`. A test acts in the middle of a wait so, not at a guessed time.
    void MarkLooks();
    bool WaitForALook(std::chrono::milliseconds bound);

    // Failure switches.
    bool failOpen = false;
    int failMapping = -1; // 0 counters, 1 ring, 2 registers

    // What the engine saw.
    std::vector<Instruction> Instructions();
    std::vector<uint32_t> ConsumedWords();
    std::vector<Fill> Fills();
    std::vector<std::string> Errors();
    uint64_t Completed();
    int Starts();
    std::vector<off_t> MappedOffsets();

    volatile uint32_t* counters() { return counters_; }
    volatile uint32_t* ring() { return ring_; }
    volatile uint32_t* registers() { return regs_; }

    int Open(int fd, int flags) override;
    void* Mmap(int fd, void* addr, size_t len, int prot, int flags, off_t offset) override;
    int Munmap(void* addr, size_t len) override;

private:
    void loop();
    // Under lock_: carries out at most `most` of the pending instructions;
    // the engine is busy until the ring is empty.
    void consume(size_t most = SIZE_MAX);
    void execute(const Instruction& in);
    void fill(uint32_t w0, uint32_t w2);
    uint32_t reg(uint32_t byteOffset) const;

    volatile uint32_t* counters_;
    volatile uint32_t* ring_;
    volatile uint32_t* regs_;
    std::mutex lock_;
    std::vector<Instruction> instructions_;
    std::vector<uint32_t> consumed_;
    std::vector<Fill> fills_;
    std::vector<std::string> errors_;
    std::vector<off_t> mapped_;
    uint64_t completed_ = 0;
    int starts_ = 0;
    std::atomic<bool> running_{true};
    bool busy_ = false; // started, with instructions left in the ring
    std::chrono::microseconds pace_{0};
    uint32_t lookMark_ = 0;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

} // namespace sim
