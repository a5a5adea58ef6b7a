// Test build of flashpane: the program's own main runs with the platform
// driver, graphics engine and display DMA models attached.
//   flashpane_sim [--png FILE] [--leds FILE] [--text FILE] [--requests FILE]
//                 [--stall-engine MS]
// --png: the shown picture, rewritten at every show; --leds: pin 0 of the
// ISO GPIO block as "<ms> <level> <ms of the poll before>" lines and the
// worst delay of the polls ("# worst poll delay <ms> ms"); --text: the renderer's calls;
// --requests: the display DMA requests as "<request> <record bytes in hex>";
// --stall-engine: from MS milliseconds after the start on, the graphics
// engine completes no command any more (0: from the start).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "FpAuthDriverModel.h"
#include "GdmaModel.h"
#include "GPIO.h"
#include "RendererLog.h"
#include "SeEngineModel.h"
#include "SimDevice.h"

extern "C" int __real_main(int argc, char** argv);

namespace
{

// Never destroyed: the LED thread keeps running while the process exits.
sim::FpAuthDriverModel* auth;
sim::SeEngineModel* engine;
sim::GdmaModel* gdma;
std::string ledsPath, requestsPath;

void writeOutputs()
{
    if (!ledsPath.empty()) {
        const std::vector<sim::FpAuthDriverModel::GpioSample> t = auth->StopGpioTimeline();
        if (FILE* f = std::fopen(ledsPath.c_str(), "w")) {
            int last = -1;
            for (const sim::FpAuthDriverModel::GpioSample& s : t) {
                const int level = (s.enable0 & 1) ? static_cast<int>(s.data0 & 1) : 0;
                if (level != last)
                    std::fprintf(f, "%.1f %d %.1f\n", s.ms, level, s.before);
                last = level;
            }
            std::fprintf(f, "# worst poll delay %.1f ms\n", auth->WorstPollDelay());
            std::fclose(f);
        }
    }
    if (!requestsPath.empty())
        if (FILE* f = std::fopen(requestsPath.c_str(), "w")) {
            for (const sim::DriverRequest& r : gdma->Requests()) {
                std::fprintf(f, "%08lx", r.command);
                for (uint8_t b : r.bytes)
                    std::fprintf(f, " %02x", b);
                std::fprintf(f, "\n");
            }
            std::fclose(f);
        }
}

} // namespace

extern "C" int __wrap_main(int argc, char** argv)
{
    std::string png, text;
    int stallMs = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--png")
            png = argv[i + 1];
        else if (opt == "--leds")
            ledsPath = argv[i + 1];
        else if (opt == "--text")
            text = argv[i + 1];
        else if (opt == "--requests")
            requestsPath = argv[i + 1];
        else if (opt == "--stall-engine")
            stallMs = std::atoi(argv[i + 1]);
    }
    auth = new sim::FpAuthDriverModel();
    engine = new sim::SeEngineModel();
    gdma = new sim::GdmaModel();
    gdma->pngOnShow = png;
    if (!text.empty())
        g_rendererLog = std::fopen(text.c_str(), "w");
    sim::Attach("/dev/auth", auth);
    sim::Attach("/dev/se0", engine);
    sim::Attach("/dev/gdma0", gdma);
    auth->StartGpioTimeline();
    if (stallMs == 0)
        engine->SetRunning(false);
    else if (stallMs > 0)
        std::thread([stallMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
            engine->SetRunning(false);
        }).detach();
    std::atexit(writeOutputs);
    char* programArgs[] = {argv[0], nullptr};
    return __real_main(1, programArgs);
}
