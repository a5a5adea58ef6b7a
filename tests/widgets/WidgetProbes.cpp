// Test components that log what the toolkit does to them.
#include "WidgetProbes.h"

#include <string.h>

namespace probes
{

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

void ClearLog()
{
    Log().clear();
}

std::vector<std::string> LogOf(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& e : Log())
        if (e.compare(0, prefix.size(), prefix) == 0)
            out.push_back(e);
    return out;
}

static void Add(const std::string& event)
{
    Log().push_back(event);
}

ProbeControl::~ProbeControl()
{
    Add("delete control " + std::to_string(m_id));
}

HRESULT ProbeControl::DrawImpl(void*)
{
    Add("draw " + std::to_string(m_id) + " s" + std::to_string(m_status));
    return HR_OK;
}

int ProbeControl::OnUp()
{
    Add("up " + std::to_string(m_id));
    return 7; // not what the menu answers
}
int ProbeControl::OnDown()
{
    Add("down " + std::to_string(m_id));
    return 7;
}
int ProbeControl::OnLeft()
{
    Add("left " + std::to_string(m_id));
    return 7;
}
int ProbeControl::OnRight()
{
    Add("right " + std::to_string(m_id));
    return 7;
}
int ProbeControl::OnSelect()
{
    Add("select " + std::to_string(m_id));
    return 7;
}
int ProbeControl::OnReturn()
{
    Add("return " + std::to_string(m_id));
    return 7;
}

ProbeControlFactory ProbeControlFactory::theFactory;

DGFocusControl* ProbeControlFactory::Create(void*, int menuX, int menuY, void* param)
{
    const ControlParam* p = static_cast<const ControlParam*>(param);
    Add("create control " + std::to_string(p->id));
    if (p->failCreate)
        return nullptr;
    ProbeControl* c = new ProbeControl(p->id);
    c->SetDimension(menuX + p->x, menuY + p->y, p->w, p->h);
    return c;
}

ProbeMenu::~ProbeMenu()
{
    Add("delete menu " + std::to_string(m_menuId));
}

HRESULT ProbeMenu::DrawImpl(void* surface)
{
    Add("menu-draw " + std::to_string(m_menuId));
    return DGContainerMenu::DrawImpl(surface);
}

int ProbeMenu::DefMenuProc(char code)
{
    Add("def-char " + std::to_string(DGCommandCode(code)));
    return 40;
}

int ProbeMenu::DefMenuProc(_command_buffer* cmd)
{
    Add("def-cmd " + std::to_string(DGCommandCode(cmd)));
    return 41;
}

int ProbeMenu::OnUp()
{
    Add("menu-up");
    return DGContainerMenu::OnUp();
}

int ProbeMenu::HandlerA()
{
    Add("handler-a");
    return 50;
}

int ProbeMenu::HandlerB()
{
    Add("handler-b");
    return 51;
}

ProbeMenuFactory ProbeMenuFactory::theFactory;

DGContainerMenu* ProbeMenuFactory::Create(void* surface, void* param, DGContainerMenu* parent)
{
    const ChildParam* p = static_cast<const ChildParam*>(param);
    Add("create menu " + std::to_string(p->menuId));
    if (p->failCreate)
        return nullptr;
    ProbeMenu* m =
        new ProbeMenu(surface, 0, 0, 10, 10, 0, p->count, p->msgTable, p->wndTable, parent);
    m->m_menuId = p->menuId;
    return m;
}

static void BeginHook()
{
    Add("begin");
}
static void AfterHook()
{
    Add("after");
}

void InstallHooks()
{
    DGContainerMenu::DrawingController::m_BeginDrawingHookFtn = BeginHook;
    DGContainerMenu::DrawingController::m_AfterDrawingHookFtn = AfterHook;
}

void RemoveHooks()
{
    DGContainerMenu::DrawingController::m_BeginDrawingHookFtn = nullptr;
    DGContainerMenu::DrawingController::m_AfterDrawingHookFtn = nullptr;
}

_command_buffer Command(int word)
{
    _command_buffer cmd;
    memset(&cmd, 0, sizeof cmd);
    cmd.type = COMMAND_TYPE_KEY;
    cmd.code = word;
    cmd.reserved = -1;
    return cmd;
}

} // namespace probes
