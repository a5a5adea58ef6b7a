// The text-button factories: a DGTextButton per TextButtonStyleParam record,
// its drawers made from the style tables (ButtonStyleTable.h), and the
// default look of a style-0 button.
#include <stdint.h>
#include <stdio.h>

#include "ButtonStyleTable.h"
#include "Platform_Lib/Graphics/ButtonParam.h"
#include "Platform_Lib/Graphics/TextButton.h"
#include "Platform_Lib/Graphics/TrivialDrawer.h"
#include "resource.h"

DGTextButtonFactory DGTextButtonFactory::theFactory;
DGThemeTextButtonFactory DGThemeTextButtonFactory::theFactory;

void DGTextButtonDefaultLook(DGTextButton* b)
{
    const int kNormal = int(0xFF585040u);
    const int kFocus = int(0xFFB09010u);
    b->AddBackgroundDrawer(0, new DGTrivialBackgroundDrawer(b, kNormal));
    b->AddTextDrawer(0, new DGTrivialTextDrawer(b, int(0xFFFFFFFFu), kNormal, 0, 0, 1, 0, false));
    // The focused text colour equals the background: callers set their own.
    for (int s = 1; s <= 2; ++s) {
        b->AddBackgroundDrawer(s, new DGTrivialBackgroundDrawer(b, kFocus));
        b->AddTextDrawer(s, new DGTrivialTextDrawer(b, kFocus, kFocus, s, 0, 1, 0, false));
    }
}

namespace
{

int Word(const DG_PARAM_WORD* w, int i)
{
    return static_cast<int>(w[i]);
}

int ThemeColour(int theme, int index)
{
    if (theme == DGTHEME_NONE)
        return index;
    ResourceMgr* mgr = ResourceMgr::GetInstance();
    if (mgr == nullptr)
        return 0;
    switch (theme) {
    case DGTHEME_UNFOCUS_BG:
        return int(mgr->GetUnfocusBgColor(index));
    case DGTHEME_UNFOCUS_TEXT:
        return int(mgr->GetUnfocusTextColor(index));
    case DGTHEME_FOCUS_BG:
        return int(mgr->GetFocusBgColor(index));
    case DGTHEME_FOCUS_TEXT:
        return int(mgr->GetFocusTextColor(index));
    case DGTHEME_INACTIVE_BG:
        return int(mgr->GetInactiveBgColor(index));
    case DGTHEME_INACTIVE_TEXT:
        return int(mgr->GetInactiveTextColor(index));
    default:
        return 0;
    }
}

int Arg(const DGStyleDrawer& d, int i, const DG_PARAM_WORD* w)
{
    const DGStyleArg& a = d.args[i];
    int v = a.source == DGARG_CONST ? a.value : Word(w, a.value);
    return ThemeColour(a.theme, v);
}

void AddDrawer(DGTextButton* b, int state, const DGStyleDrawer& d, DG_PARAM_WORD* w)
{
    DGAbstractBackgroundDrawer* bg = nullptr;
    BasicBgImageParam* record = reinterpret_cast<BasicBgImageParam*>(w);
    switch (d.kind) {
    case DGSTYLE_TRIVIAL_BG:
        bg = new DGTrivialBackgroundDrawer(b, Arg(d, 0, w));
        break;
    case DGSTYLE_TAB_BG:
        bg = new DGTabBackgroundDrawer(b, Arg(d, 0, w));
        break;
    case DGSTYLE_UNFOCUS_BG:
        bg = new DGTrivialButtonUnFocusBackgroundDrawer(b, Arg(d, 0, w));
        break;
    case DGSTYLE_FOCUS_BG:
        bg = new DGTrivialButtonFocusBackgroundDrawer(b, Arg(d, 0, w));
        break;
    case DGSTYLE_INPUT_BG:
        bg = new DGTrivialInputBackgroundDrawer(b, Arg(d, 0, w));
        break;
    case DGSTYLE_BMP_BG:
        bg = new DGBmpBackgroundDrawer(b, Arg(d, 0, w), _COLORKEYMODE(Arg(d, 1, w)), Arg(d, 2, w));
        break;
    case DGSTYLE_PARTIAL_BG:
        bg = new DGPartialBmpBackgroundDrawer(b, Arg(d, 0, w), _COLORKEYMODE(Arg(d, 1, w)),
                                              Arg(d, 2, w));
        break;
    case DGSTYLE_UNIVERSAL_BG:
        bg = new DGUniversalBackgroundDrawer(b, state, record);
        break;
    case DGSTYLE_UNIVERSAL_BMP:
        bg = new DGUniversalBmpBackgroundDrawer(b, state, record);
        break;
    case DGSTYLE_3D_BORDER:
        b->AddBorderDrawer(state, new DG3DBorderDrawer(b));
        return;
    case DGSTYLE_LOWER3D_BORDER:
        b->AddBorderDrawer(state, new DGLower3DBorderDrawer(b));
        return;
    case DGSTYLE_TEXT:
        b->AddTextDrawer(state, new DGTrivialTextDrawer(
                                    b, Arg(d, 0, w), Arg(d, 1, w), state, Word(w, TBSP_STYLE), 1,
                                    d.insetWord >= 0 ? Word(w, d.insetWord) : 0, false));
        return;
    case DGSTYLE_TITLE:
        b->AddTextDrawer(state, new DGProgramTitleDrawer(b, Arg(d, 0, w), Arg(d, 1, w), state,
                                                         Word(w, TBSP_TEXT_STYLE), 1));
        return;
    case DGSTYLE_UNIVERSAL_TEXT:
        b->AddTextDrawer(state,
                         new DGUniversalTextDrawer(
                             b, state, Word(w, TBSP_UNIVERSAL_BACKGROUND + state),
                             reinterpret_cast<BasicButtonTextParam*>(w + TBSP_UNIVERSAL_TEXT)));
        return;
    default:
        return;
    }
    b->AddBackgroundDrawer(state, bg);
    if (d.extraList)
        b->AddDGAbstractBackgroundDrawerList(state, bg);
}

DGFocusControl* Build(const DGButtonStyle* table, int count, int menuX, int menuY, void* param,
                      const char* factory)
{
    if (param == nullptr) {
        printf("%s::Create: no parameter record, no button\n", factory);
        return nullptr;
    }
    DG_PARAM_WORD* w = static_cast<DG_PARAM_WORD*>(param);
    const int style = Word(w, TBSP_STYLE);
    DGTextButton* b = new DGTextButton(menuX + Word(w, TBSP_X), menuY + Word(w, TBSP_Y),
                                       Word(w, TBSP_W), Word(w, TBSP_H), style, false);
    if (style < 0 || style >= count)
        return b; // no drawers, no text, no registration
    const DGButtonStyle& look = table[style];
    if (!look.defaultLook) {
        for (int s = 0; s < DGSTYLE_STATES; ++s)
            for (int i = 0; i < look.states[s].count; ++i)
                AddDrawer(b, s, look.states[s].drawers[i], w);
    }
    char* text = nullptr;
    if (look.textSource == DGTEXT_ADDRESS) {
        text = reinterpret_cast<char*>(w[look.textWord]);
    } else if (ResourceMgr* mgr = ResourceMgr::GetInstance()) {
        // No string for the id leaves the text empty (the manager says why).
        if (!mgr->GetString(Word(w, look.textWord), &text))
            text = nullptr;
    }
    if (look.regFirst)
        b->RegDrawers();
    for (int s = 0; s < DGSTYLE_STATES; ++s)
        if (look.sizeWord[s] >= 0)
            b->SetText(s, text, Word(w, look.sizeWord[s]), Word(w, look.textStyleWord));
    if (!look.regFirst && !look.defaultLook)
        b->RegDrawers();
    return b;
}

} // namespace

DGFocusControl* DGTextButtonFactory::Create(void*, int menuX, int menuY, void* param)
{
    return Build(g_DGTextButtonStyles, g_DGTextButtonStyleCount, menuX, menuY, param,
                 "DGTextButtonFactory");
}

DGFocusControl* DGThemeTextButtonFactory::Create(void*, int menuX, int menuY, void* param)
{
    return Build(g_DGThemeTextButtonStyles, g_DGThemeTextButtonStyleCount, menuX, menuY, param,
                 "DGThemeTextButtonFactory");
}
