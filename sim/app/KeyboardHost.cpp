// Stand-in TV application: runs the on-screen keyboard of libVelquin2.so as
// the TV's main application does. DirectFB on the dummy system at 1280x720,
// the primary layer taken administratively, a window whose surface is the
// keyboard's primary, the setters, then a script of commands (arguments, or
// standard input lines when there are none): remote keys as the host's own
// command records or as DirectFB key events posted into the keyboard's event
// buffer, the confirmed text, PNG screenshots of the primary surface.
//
// Lines of its own start with "@ " (the library logs on the same output).
// Commands:
//   start | close full | close partial
//   style N | length N | save 0|1 | lang N | resource DIR   (before start)
//   noresource             a null resource directory handed at start
//   suggest                a suggestion provider handed at start (it offers
//                          none and counts the keyboard's closes)
//   switch N | init        the start menu's OnChildMenu(N) / init() called
//                          on the running keyboard, as a host may
//   closes                 the provider's closes so far
//   resources              whether the keyboard has a resource manager
//   key NAME|NUMBER        handleCommand with a command record
//   dfb NAME|CHAR|0xSYM    a key press posted as a DirectFB event, then
//                          handleDirectFBSymbol
//   release NAME|CHAR      a key release posted, then handleDirectFBSymbol
//   tick                   handleDirectFBSymbol with nothing posted
//   setenv NAME TEXT | setenvhex NAME HEX | unsetenv NAME
//   output | word | focus | layout | langid | opacity | owner
//   shot FILE.png          the primary surface as PNG (keyed-out pixels
//                          transparent); "%L" in FILE becomes the number
//                          of the layout shown
//   repeat N COMMAND...    the command N times
#include <directfb.h>
#include <errno.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "IKeyboardSuggestion.h"
#include "KeyboardEntry.h"
#include "KeyboardStartMenu.h"

namespace
{

IDirectFB* g_dfb = nullptr;
IDirectFBDisplayLayer* g_layer = nullptr;
IDirectFBWindow* g_window = nullptr;
IDirectFBSurface* g_surface = nullptr;
std::string g_resource = "./Resource";
bool g_nullResource = false;

// A provider that offers no suggestions and counts the keyboard's closes.
class CountingProvider : public IKeyboardSuggestion
{
public:
    int GetSuggestNum(const char*) override { return 0; }
    const char* GetSuggestString(const char*, int) override { return ""; }
    const char* GetSuggestResult(const char*, int) override { return ""; }
    void CloseSuggest() override { ++closes; }
    int closes = 0;
};
CountingProvider g_provider;
bool g_suggest = false;

void Say(const std::string& line)
{
    fflush(stdout);
    printf("@ %s\n", line.c_str());
    fflush(stdout);
}

bool SetUpDirectFB()
{
    // The dummy system shows nothing: one layer buffer, which the window
    // stack composes the window into, is all a flip needs to fill.
    setenv("DFBARGS", "system=dummy,quiet,mode=1280x720,layer-buffer-mode=frontonly", 0);
    int argc = 1;
    char arg0[] = "kbdhost";
    char* argvBuf[] = {arg0, nullptr};
    char** argv = argvBuf;
    if (DirectFBInit(&argc, &argv) != DFB_OK || DirectFBCreate(&g_dfb) != DFB_OK)
        return false;
    if (g_dfb->GetDisplayLayer(g_dfb, DLID_PRIMARY, &g_layer) != DFB_OK)
        return false;
    if (g_layer->SetCooperativeLevel(g_layer, DLSCL_ADMINISTRATIVE) != DFB_OK)
        return false;
    DFBWindowDescription desc;
    memset(&desc, 0, sizeof desc);
    desc.flags = DFBWindowDescriptionFlags(DWDESC_POSX | DWDESC_POSY | DWDESC_WIDTH |
                                           DWDESC_HEIGHT | DWDESC_PIXELFORMAT | DWDESC_CAPS);
    desc.posx = 0;
    desc.posy = 0;
    desc.width = 1280;
    desc.height = 720;
    desc.pixelformat = DSPF_ARGB;
    desc.caps = DWCAPS_NONE;
    if (g_layer->CreateWindow(g_layer, &desc, &g_window) != DFB_OK)
        return false;
    if (g_window->GetSurface(g_window, &g_surface) != DFB_OK)
        return false;
    // The keyboard's images mark what is not theirs with this colour: the
    // window keys it out, so the picture below shows through.
    g_window->SetColorKey(g_window, 0xFF, 0x00, 0xFF);
    g_window->SetOptions(g_window, DWOP_COLORKEYING);
    g_surface->Clear(g_surface, 0, 0, 0, 0);
    return true;
}

void TearDownDirectFB()
{
    if (g_surface)
        g_surface->Release(g_surface);
    if (g_window)
        g_window->Release(g_window);
    if (g_layer)
        g_layer->Release(g_layer);
    if (g_dfb)
        g_dfb->Release(g_dfb);
}

void HandTheKeyboardItsObjects()
{
    inputDirectFBHanlde(g_dfb);
    inputSufaceHanlde(g_surface);
    inputLayer(g_layer);
    inputWindow(g_window);
    inputResourcePath(g_nullResource ? nullptr : const_cast<char*>(g_resource.c_str()));
    if (g_suggest)
        inputSuggest(&g_provider);
}

// The remote's keys as the host's command records name them.
const std::map<std::string, int>& CommandCodes()
{
    static const std::map<std::string, int> codes = {
        {"up", CMD_UP},          {"down", CMD_DOWN},           {"left", CMD_LEFT},
        {"right", CMD_RIGHT},    {"select", CMD_SELECT},       {"return", CMD_RETURN},
        {"play", CMD_PLAY},      {"playpause", CMD_PLAYPAUSE}, {"stop", CMD_STOP},
        {"end", CMD_END},        {"home", CMD_HOME},           {"pagedown", CMD_PAGE_DOWN},
        {"pageup", CMD_PAGE_UP}, {"search", CMD_SEARCH},       {"backspace", CMD_BACKSPACE},
        {"red", CMD_RED},        {"green", CMD_GREEN},         {"yellow", CMD_YELLOW},
        {"blue", CMD_BLUE},      {"timer", CMD_TIMER},         {"update", CMD_UPDATE},
    };
    return codes;
}

// DirectFB key symbols by name.
const std::map<std::string, int>& KeySymbols()
{
    static const std::map<std::string, int> symbols = {
        {"left", DIKS_CURSOR_LEFT},
        {"right", DIKS_CURSOR_RIGHT},
        {"up", DIKS_CURSOR_UP},
        {"down", DIKS_CURSOR_DOWN},
        {"enter", DIKS_RETURN},
        {"escape", DIKS_ESCAPE},
        {"pageup", DIKS_PAGE_UP},
        {"pagedown", DIKS_PAGE_DOWN},
        {"red", DIKS_RED},
        {"green", DIKS_GREEN},
        {"yellow", DIKS_YELLOW},
        {"blue", DIKS_BLUE},
        {"playpause", DIKS_PLAYPAUSE},
        {"play", DIKS_PLAY},
        {"stop", DIKS_STOP},
        {"backspace", DIKS_BACKSPACE},
        {"insert", DIKS_INSERT},
        {"home", DIKS_HOME},
        {"end", DIKS_END},
        {"delete", DIKS_DELETE},
        {"space", DIKS_SPACE},
        {"f1", DIKS_F1},
    };
    return symbols;
}

bool ParseInt(const std::string& text, long* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long v = strtol(text.c_str(), &end, 0);
    if (errno || *end)
        return false;
    *out = v;
    return true;
}

bool CommandCode(const std::string& name, int* code)
{
    auto it = CommandCodes().find(name);
    if (it != CommandCodes().end()) {
        *code = it->second;
        return true;
    }
    if (name.size() == 6 && name.compare(0, 5, "digit") == 0 && isdigit((unsigned char)name[5])) {
        *code = CMD_DIGIT_0 + (name[5] - '0');
        return true;
    }
    long v;
    if (!ParseInt(name, &v))
        return false;
    *code = int(v);
    return true;
}

bool KeySymbol(const std::string& name, int* symbol)
{
    auto it = KeySymbols().find(name);
    if (it != KeySymbols().end()) {
        *symbol = it->second;
        return true;
    }
    if (name.size() == 1) {
        *symbol = (unsigned char)name[0];
        return true;
    }
    long v;
    if (name.size() > 2 && name.compare(0, 2, "0x") == 0 && ParseInt(name, &v)) {
        *symbol = int(v);
        return true;
    }
    return false;
}

bool PostKey(int symbol, DFBInputEventType type)
{
    if (!keyboard_events) {
        Say("no event buffer");
        return false;
    }
    DFBEvent event;
    memset(&event, 0, sizeof event);
    event.clazz = DFEC_INPUT;
    event.input.type = type;
    event.input.flags = DIEF_KEYSYMBOL;
    event.input.key_symbol = DFBInputDeviceKeySymbol(symbol);
    return keyboard_events->PostEvent(keyboard_events, &event) == DFB_OK;
}

const uint32_t kColorKey = 0xFF00FF;

bool WritePng(IDirectFBSurface* surface, const std::string& path)
{
    int w = 0, h = 0;
    surface->GetSize(surface, &w, &h);
    DFBSurfacePixelFormat format;
    surface->GetPixelFormat(surface, &format);
    if (format != DSPF_ARGB)
        return false;
    void* data;
    int pitch;
    if (surface->Lock(surface, DSLF_READ, &data, &pitch) != DFB_OK)
        return false;
    FILE* f = fopen(path.c_str(), "wb");
    png_structp png =
        f ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    std::vector<png_byte> row((size_t)w * 4);
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = static_cast<const uint8_t*>(data) + (size_t)y * pitch;
            for (int x = 0; x < w; ++x) {
                uint32_t v;
                memcpy(&v, src + (size_t)x * 4, 4);
                row[x * 4 + 0] = png_byte(v >> 16);
                row[x * 4 + 1] = png_byte(v >> 8);
                row[x * 4 + 2] = png_byte(v);
                // Keyed-out pixels are transparent, as the window shows them.
                row[x * 4 + 3] = (v & 0xFFFFFF) == kColorKey ? 0 : png_byte(v >> 24);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    if (png)
        png_destroy_write_struct(&png, info ? &info : nullptr);
    if (f && fclose(f) != 0)
        ok = false;
    surface->Unlock(surface);
    return ok;
}

std::string Hex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

std::string Join(const std::vector<std::string>& words, size_t from)
{
    std::string s;
    for (size_t i = from; i < words.size(); ++i)
        s += (i > from ? " " : "") + words[i];
    return s;
}

bool Run(const std::vector<std::string>& w);

bool Run(const std::vector<std::string>& w)
{
    if (w.empty() || w[0][0] == '#')
        return true;
    const std::string& c = w[0];
    std::string arg = w.size() > 1 ? w[1] : "";
    long n = 0;
    if (c == "start") {
        HandTheKeyboardItsObjects();
        int r = startKeyboard();
        // The dummy system has no keyboard device: the host gives the
        // keyboard a buffer of its own to post key events into.
        if (!keyboard_events && g_dfb)
            g_dfb->CreateEventBuffer(g_dfb, &keyboard_events);
        Say("start -> " + std::to_string(r));
    } else if (c == "close") {
        closeKeyboard(arg != "partial");
        Say("close " + std::string(arg == "partial" ? "partial" : "full"));
    } else if (c == "style" && ParseInt(arg, &n)) {
        _kbd_style_btn style = _kbd_style_btn(n);
        inputKbdstyle(&style);
    } else if (c == "length" && ParseInt(arg, &n)) {
        inputStrLength = unsigned(n);
    } else if (c == "save" && ParseInt(arg, &n)) {
        inputSaveFlag(n != 0);
    } else if (c == "lang" && ParseInt(arg, &n)) {
        readWritelangId(int(n), true);
    } else if (c == "resource" && !arg.empty()) {
        g_resource = arg;
        g_nullResource = false;
    } else if (c == "noresource") {
        g_nullResource = true;
    } else if (c == "suggest") {
        g_suggest = true;
    } else if ((c == "switch" && ParseInt(arg, &n)) || c == "init") {
        if (!m_pVKeyBoardMenu) {
            Say(c + ": no keyboard");
        } else {
            if (c == "init")
                m_pVKeyBoardMenu->init();
            else
                m_pVKeyBoardMenu->OnChildMenu(int(n));
            Say(c + " -> layout " + std::to_string(m_usbkeyboard));
        }
    } else if (c == "closes") {
        Say("closes " + std::to_string(g_provider.closes));
    } else if (c == "resources") {
        Say(std::string("resources ") + (pRcMgr ? "made" : "none"));
    } else if (c == "key") {
        int code;
        if (!CommandCode(arg, &code))
            return false;
        _command_buffer record;
        memset(&record, 0, sizeof record);
        record.type = COMMAND_TYPE_KEY;
        record.code = code;
        record.reserved = -1;
        Say("key " + arg + " -> " + std::to_string(handleCommand(record)));
    } else if (c == "dfb" || c == "release") {
        int symbol;
        if (!KeySymbol(arg, &symbol))
            return false;
        PostKey(symbol, c == "dfb" ? DIET_KEYPRESS : DIET_KEYRELEASE);
        Say(c + " " + arg + " -> " + std::to_string(handleDirectFBSymbol()));
    } else if (c == "tick") {
        Say("tick -> " + std::to_string(handleDirectFBSymbol()));
    } else if (c == "setenv" && w.size() >= 2) {
        setenv(arg.c_str(), Join(w, 2).c_str(), 1);
    } else if (c == "setenvhex" && w.size() == 3) {
        setenv(arg.c_str(), Hex(w[2]).c_str(), 1);
    } else if (c == "unsetenv" && !arg.empty()) {
        unsetenv(arg.c_str());
    } else if (c == "output") {
        std::vector<char> out(KBD_TEXT_BUFFER_SIZE, 0);
        int r = outputKeyboardValue(out.data());
        Say("output " + std::to_string(r) + " [" + out.data() + "]");
    } else if (c == "word") {
        char out[KBD_VALID_WORD_SIZE] = {0};
        int r = outputCurrentValidWord(out);
        Say("word " + std::to_string(r) + " [" + out + "]");
    } else if (c == "focus") {
        Say("focus " + std::to_string(*outputCurrentFocusedCtrlIndex()));
    } else if (c == "layout") {
        Say("layout " + std::to_string(m_usbkeyboard));
    } else if (c == "langid") {
        Say("lang_id " + std::to_string(lang_id));
    } else if (c == "opacity") {
        unsigned char opacity = 0;
        g_window->GetOpacity(g_window, &opacity);
        Say("opacity " + std::to_string(opacity));
    } else if (c == "owner") {
        std::ifstream f("/tmp/appContext", std::ios::binary);
        std::string contents((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        Say("owner [" + contents + "]");
    } else if (c == "shot" && !arg.empty()) {
        std::string path = arg;
        size_t at = path.find("%L");
        if (at != std::string::npos)
            path.replace(at, 2, std::to_string(m_usbkeyboard));
        Say("shot " + path + (WritePng(g_surface, path) ? " written" : " failed"));
    } else if (c == "repeat" && w.size() >= 3 && ParseInt(arg, &n)) {
        std::vector<std::string> rest(w.begin() + 2, w.end());
        for (long i = 0; i < n; ++i)
            if (!Run(rest))
                return false;
    } else {
        return false;
    }
    return true;
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

} // namespace

int main(int argc, char** argv)
{
    if (!SetUpDirectFB()) {
        fprintf(stderr, "kbdhost: DirectFB set-up failed\n");
        return 1;
    }
    std::vector<std::string> lines;
    if (argc > 1) {
        for (int i = 1; i < argc; ++i)
            lines.push_back(argv[i]);
    } else {
        std::string line;
        while (std::getline(std::cin, line))
            lines.push_back(line);
    }
    int status = 0;
    for (const std::string& line : lines) {
        if (!Run(Words(line))) {
            Say("bad command: " + line);
            status = 2;
            break;
        }
    }
    if (m_pVKeyBoardMenu || keyboardText)
        closeKeyboard(true);
    TearDownDirectFB();
    return status;
}

// DirectFB keeps allocations of its own core, module loader and event
// dispatcher past its shutdown; in sanitizer builds LeakSanitizer is told to
// look past those (every allocation whose stack runs through DirectFB).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdirectfb-\nleak:libfusion-\nleak:libdirect-\n";
}
