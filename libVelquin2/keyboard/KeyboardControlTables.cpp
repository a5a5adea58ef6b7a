// The layouts' control tables by layout index (kept beside the factories the
// tables name, apart from the navigation tables).
#include "KeyboardGlobals.h"
#include "KeyboardWndTables.h"

WND_DATA* KeyboardContext::ButtonTableFor(int layoutIndex)
{
    switch (layoutIndex) {
    case KBD_LAYOUT_TZUIN:
        return g_KbdWndZhuyin;
    case KBD_LAYOUT_TCHINESE:
        return g_KbdWndTChinese;
    case KBD_LAYOUT_SCHINESE:
        return g_KbdWndSChinese;
    default:
        return g_KbdWndDefault;
    }
}
