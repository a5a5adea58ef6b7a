// Model of the display DMA "/dev/gdma0" (ioctl type 'z').
//
// Records every request with the bytes of its record, answers window
// creation with the next window id of the plane, and keeps the picture of
// the last window configured: the pixels at the buffer address, pitch,
// offsets and size the configure record names, copied out of simulated
// physical memory at that moment, as the DMA scanned them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "PliDeviceModels.h"
#include "SimDevice.h"

namespace sim
{

class GdmaModel : public Device, public RequestRecorder
{
public:
    static const unsigned long kInputSize = 0x40047A00;
    static const unsigned long kWinCreate = 0x40047A01;
    static const unsigned long kWinUpdate = 0x40047A02;
    static const unsigned long kWinConfig = 0x40047A03;
    static const unsigned long kOutputWindow = 0x40047A09;
    static const unsigned long kVerticalFlip = 0x40047A10;

    // Record size of each request; 0 for an unknown one.
    static size_t RecordSize(unsigned long request);

    bool failOpen = false;   // open fails with ENODEV
    bool failCreate = false; // window creation answers -1

    struct Picture {
        int plane = -1, windowId = -1;
        int x = 0, y = 0, width = 0, height = 0; // the window rectangle
        int colorFormat = -1;
        uint32_t bufferAddr = 0, pitch = 0, xOffset = 0, yOffset = 0;
        std::vector<uint8_t> bytes; // rows of width pixels, as stored
        int shows = 0;              // configure requests so far
    };
    Picture Shown() const;
    int OpenCount() const;

    // The shown picture as 32-bit ARGB, decoded with the engine's stored
    // pixel rule (display format 39: engine format 7, alpha in the low byte
    // when alphaLast); empty when nothing was shown or the format is unknown.
    std::vector<uint32_t> ShownArgb(bool alphaLast = true) const;
    // Writes the shown picture as an RGBA PNG; false when there is none.
    bool WritePng(const std::string& path, bool alphaLast = true) const;
    // When set, the picture is written there after every configure request.
    std::string pngOnShow;

    int Open(int fd, int flags) override;
    int Close(int fd) override;
    int Ioctl(int fd, unsigned long request, void* arg) override;

private:
    void show(const uint8_t* record);
    std::map<int, int> m_nextId;
    Picture m_shown;
    int m_open = 0;
};

} // namespace sim
