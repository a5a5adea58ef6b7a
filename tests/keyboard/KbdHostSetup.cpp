// The TV application's side of the keyboard for in-process tests.
#include "KbdHostSetup.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "KeyboardStartMenu.h"
#include "KeyboardUtil.h"

namespace kbdhost
{

namespace
{
std::string g_resource;

// Attached to the host's window: Settle's marker events come back here.
IDirectFBEventBuffer* g_windowEvents = nullptr;

// At exit: whatever keyboard is left, then the objects in reverse order, so
// DirectFB shuts its core down (and LeakSanitizer sees nothing of it).
void ReleaseAtExit()
{
    if (m_pVKeyBoardMenu || keyboardText || pRcMgr)
        closeKeyboard(true);
    const Objects& o = Host();
    if (g_windowEvents)
        g_windowEvents->Release(g_windowEvents);
    if (o.surface)
        o.surface->Release(o.surface);
    if (o.window)
        o.window->Release(o.window);
    if (o.layer)
        o.layer->Release(o.layer);
    if (o.dfb)
        o.dfb->Release(o.dfb);
}
} // namespace

const Objects& Host()
{
    static Objects objects = [] {
        Objects o;
        if (chdir(VELQUIN_BINARY_DIR) != 0)
            perror("chdir");
        g_resource = std::string(VELQUIN_BINARY_DIR) + "/Resource";
        // The dummy system shows nothing: a second layer buffer, copied
        // whole to the first on every flip, would serve no one. The window
        // stack composes the window straight into the layer's only buffer.
        setenv("DFBARGS", "system=dummy,quiet,mode=1280x720,layer-buffer-mode=frontonly", 1);
        int argc = 1;
        char arg0[] = "kbd-test";
        char* argvBuf[] = {arg0, nullptr};
        char** argv = argvBuf;
        if (DirectFBInit(&argc, &argv) != DFB_OK || DirectFBCreate(&o.dfb) != DFB_OK)
            return o;
        o.dfb->GetDisplayLayer(o.dfb, DLID_PRIMARY, &o.layer);
        o.layer->SetCooperativeLevel(o.layer, DLSCL_ADMINISTRATIVE);
        DFBWindowDescription desc;
        memset(&desc, 0, sizeof desc);
        desc.flags = DFBWindowDescriptionFlags(DWDESC_POSX | DWDESC_POSY | DWDESC_WIDTH |
                                               DWDESC_HEIGHT | DWDESC_PIXELFORMAT | DWDESC_CAPS);
        desc.width = 1280;
        desc.height = 720;
        desc.pixelformat = DSPF_ARGB;
        desc.caps = DWCAPS_NONE;
        if (o.layer->CreateWindow(o.layer, &desc, &o.window) == DFB_OK) {
            o.window->GetSurface(o.window, &o.surface);
            if (o.window->CreateEventBuffer(o.window, &g_windowEvents) != DFB_OK)
                g_windowEvents = nullptr;
        }
        atexit(ReleaseAtExit);
        return o;
    }();
    return objects;
}

void Configure()
{
    const Objects& o = Host();
    inputDirectFBHanlde(o.dfb);
    inputSufaceHanlde(o.surface);
    inputLayer(o.layer);
    inputWindow(o.window);
    inputResourcePath(const_cast<char*>(g_resource.c_str()));
    inputStrLength = 255;
    lang_id = -1;
}

int Start()
{
    int r = startKeyboard();
    if (!keyboard_events && Host().dfb)
        Host().dfb->CreateEventBuffer(Host().dfb, &keyboard_events);
    return r;
}

bool Settle()
{
    const Objects& o = Host();
    if (!o.window || !g_windowEvents)
        return false;
    // A window event travels through the same single dispatcher queue as
    // the destruction of released objects: once it arrives, what was queued
    // before it is done.
    static int s_marker = 0;
    DFBWindowEvent marker;
    memset(&marker, 0, sizeof marker);
    marker.clazz = DFEC_WINDOW;
    marker.type = DWET_UPDATE;
    marker.x = ++s_marker;
    if (o.window->SendEvent(o.window, &marker) != DFB_OK)
        return false;
    for (int waited = 0; waited < 30000; waited += 100) {
        if (g_windowEvents->WaitForEventWithTimeout(g_windowEvents, 0, 100) != DFB_OK)
            continue;
        DFBEvent event;
        while (g_windowEvents->GetEvent(g_windowEvents, &event) == DFB_OK)
            if (event.clazz == DFEC_WINDOW && event.window.type == DWET_UPDATE &&
                event.window.x == s_marker)
                return true;
    }
    return false;
}

bool PostKey(int symbol, bool press)
{
    if (!keyboard_events)
        return false;
    DFBEvent event;
    memset(&event, 0, sizeof event);
    event.clazz = DFEC_INPUT;
    event.input.type = press ? DIET_KEYPRESS : DIET_KEYRELEASE;
    event.input.flags = DIEF_KEYSYMBOL;
    // Any 32-bit symbol, also one the key symbol enum has no value for.
    memcpy(&event.input.key_symbol, &symbol, sizeof symbol);
    return keyboard_events->PostEvent(keyboard_events, &event) == DFB_OK;
}

int Key(int code)
{
    _command_buffer record;
    memset(&record, 0, sizeof record);
    record.type = COMMAND_TYPE_KEY;
    record.code = code;
    record.reserved = -1;
    return handleCommand(record);
}

std::string LayoutText()
{
    if (!m_pVKeyBoardMenu || !m_pVKeyBoardMenu->CurrentLayout())
        return "";
    const char* text = m_pVKeyBoardMenu->CurrentLayout()->getString();
    return text ? text : "";
}

std::vector<uint32_t> SurfaceRows(int y, int h)
{
    IDirectFBSurface* s = Host().surface;
    int width = 0, height = 0;
    void* data = nullptr;
    int pitch = 0;
    std::vector<uint32_t> out;
    if (!s || y < 0 || h < 0 || s->GetSize(s, &width, &height) != DFB_OK || y + h > height ||
        s->Lock(s, DSLF_READ, &data, &pitch) != DFB_OK)
        return out;
    for (int j = y; j < y + h; ++j) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(static_cast<char*>(data) + j * pitch);
        out.insert(out.end(), row, row + width);
    }
    s->Unlock(s);
    return out;
}

std::string Output(int* result)
{
    std::vector<char> out(KBD_TEXT_BUFFER_SIZE, 'x');
    int r = outputKeyboardValue(out.data());
    if (result)
        *result = r;
    return out.data();
}

size_t CharLength(unsigned char lead)
{
    const int n = VkbdUtf8Length(lead);
    return n ? size_t(n) : 1;
}

bool ValidUtf8(const std::string& text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned c = p[i];
        int len;
        unsigned min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, min = 0x80, c &= 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, min = 0x800, c &= 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, min = 0x10000, c &= 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            c = c << 6 | (p[i + k] & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

} // namespace kbdhost

// DirectFB keeps allocations of its own core, module loader and event
// dispatcher past its shutdown; LeakSanitizer is told to look past those
// (every allocation whose stack runs through DirectFB's libraries).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdirectfb-\nleak:libfusion-\nleak:libdirect-\n";
}
