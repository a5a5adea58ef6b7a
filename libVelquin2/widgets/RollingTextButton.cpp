// DGRollingTextButton: measuring whether a state's text scrolls, the
// scrolling pass on the host's timer ticks, and its factory.
#include "Platform_Lib/Graphics/RollingTextButton.h"

#include <stdio.h>
#include <string.h>

#include "Platform_Lib/Graphics/ButtonParam.h"
#include "Platform_Lib/Graphics/CommandBuffer.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/TrivialDrawer.h"
#include "ButtonDrawers.h"
#include "PLI.h"
#include "RollingMeasure.h"
#include "RollingTimer.h"
#include "SetupClass.h"
#include "WidgetText.h"
#include "render.h"
#include "render_charset.h"
#include "resource.h"

DGRollingTextButtonFactory DGRollingTextButtonFactory::theFactory;

namespace
{

const unsigned kAnyTimerId = 0xFFFFFFFFu; // SetTimer: the host picks the id

int CharLengthIn(const char* text, char charset)
{
    int length = 1;
    FontRenderer::get_char_code(const_cast<char*>(text), charset, &length, nullptr, false);
    return length;
}

// The first character's length: in UTF-8 when the text reads as UTF-8, else
// in the charset of the settings (the drawer takes its charset from there).
int SettingsCharLength(const char* text)
{
    unsigned char* p = reinterpret_cast<unsigned char*>(const_cast<char*>(text));
    char charset = static_cast<char>(CHARSET_UTF8);
    if (FontRenderer::get_charset_from_string(p, -1, static_cast<char>(CHARSET_UTF8)) ==
            static_cast<char>(CHARSET_NOT_UTF8) &&
        SetupClass::m_ptr != nullptr)
        charset = static_cast<char>(
            TextEncodingToCharset(SetupClass::m_ptr->GetTextSubtitleEncoding()) & 0xFF);
    return CharLengthIn(text, charset);
}

int Utf8CharLength(const char* text)
{
    return CharLengthIn(text, static_cast<char>(CHARSET_UTF8));
}

} // namespace

DGRollingTextButton::DGRollingTextButton(void* surface, int x, int y, int w, int h, int style,
                                         int* rollSwitches, bool (*gate)(int), bool ownText)
    : DGAbstractTextButton(x, y, w, h, style, ownText), m_pSurface(surface), m_timerId(-1),
      m_bActive(false), m_interval(DEFAULT_INTERVAL_MS),
      m_startTime(0), m_rollSwitch{}, m_rolling{}, m_measured{}, m_pFullCopy{},
      m_pFullText{}, m_offset{}, m_textStyle{}, m_separator{' ', '\0'}, m_ppSurfaceHolder(nullptr),
      m_gate(gate)
{
    for (int s = 0; s < STATE_COUNT; ++s) {
        m_rollSwitch[s] = rollSwitches != nullptr ? rollSwitches[s] : 0;
        m_rolling[s] = m_rollSwitch[s];
        m_pFullCopy[s] = new char[DGTEXT_BUFFER_SIZE]();
    }
}

DGRollingTextButton::~DGRollingTextButton()
{
    StopTimer();
    for (int s = 0; s < STATE_COUNT; ++s) {
        delete[] m_pFullCopy[s];
        // Chains never handed to the drawer manager (its slot is empty) are
        // still the button's.
        DGAbstractDrawer* heads[] = {m_pBackgroundDrawer[s], m_pBorderDrawer[s], m_pTextDrawer[s]};
        for (int c = 0; c < DGDrawerManager::CATEGORY_COUNT; ++c)
            if (m_pDrawerManager->heads[c][s] == nullptr)
                delete heads[c];
    }
}

int DGRollingTextButton::CurrentState() const
{
    return ValidState(m_status) ? m_status : -1;
}

void DGRollingTextButton::StartTimer()
{
    StopTimer();
    m_timerId = static_cast<int>(CommandManager::GetInstance()->SetTimer(
        static_cast<TimerHandler*>(this), kAnyTimerId, static_cast<unsigned>(m_interval)));
}

void DGRollingTextButton::StopTimer()
{
    if (m_timerId == -1)
        return;
    CommandManager::GetInstance()->KillTimer(static_cast<TimerHandler*>(this),
                                             static_cast<unsigned>(m_timerId));
    m_timerId = -1;
}

HRESULT DGRollingTextButton::SetText(int state, char* text, int fontSize, int textStyle)
{
    DGAbstractTextButton::SetText(state, text);
    if (!ValidState(state))
        return HR_OK;
    m_pFullText[state] = text;
    DGTextCopy(m_pFullCopy[state], DGTEXT_BUFFER_SIZE, text);
    m_offset[state] = 0;
    DGAbstractTextDrawer* d = TextDrawer(state);
    if (fontSize >= 0 && d != nullptr)
        d->SetFontSize(fontSize);
    if (textStyle >= 0) {
        if ((textStyle & (TEXTSTYLE_ELLIPSIS_END | TEXTSTYLE_ELLIPSIS_START)) == 0)
            textStyle |= TEXTSTYLE_ELLIPSIS_END;
        m_textStyle[state] = textStyle;
        if (d != nullptr)
            d->SetTextStyle(textStyle);
    }
    m_measured[state] = false;
    return HR_OK;
}

HRESULT DGRollingTextButton::SetText(int state, char* text)
{
    return SetText(state, text, -1, -1);
}

HRESULT DGRollingTextButton::SetText(int state, char* text, int)
{
    return SetText(state, text, -1, -1);
}

void DGRollingTextButton::SetFocus(int status)
{
    DGAbstractTextButton::SetFocus(status);
}

char* DGRollingTextButton::GetOrgText(int state)
{
    if (!ValidState(state))
        return nullptr;
    return m_bOwnText ? m_pFullCopy[state] : m_pFullText[state];
}

void DGRollingTextButton::RegDrawers()
{
    DGRegisterButtonDrawers(this);
}

HRESULT DGRollingTextButton::Draw(void* surface)
{
    return DrawImpl(surface);
}

int DGRollingTextButton::SetRollingActive()
{
    m_bActive = true;
    const int s = CurrentState();
    if (s >= 0 && m_rolling[s] != 0)
        StartTimer();
    return 0;
}

int DGRollingTextButton::SetRollingDeactive(bool redraw)
{
    m_bActive = false;
    StopTimer();
    if (redraw)
        DrawImpl(m_pSurface);
    return 0;
}

int DGRollingTextButton::SetTimeInterval(int ms)
{
    m_interval = ms;
    const int s = CurrentState();
    if (s >= 0 && m_rolling[s] == 1)
        StartTimer();
    return 0;
}

int DGRollingTextButton::HandleTimer(_command_buffer* cmd)
{
    if (m_gate != nullptr && !m_gate(1)) {
        m_gate(0);
        return 0;
    }
    // Ticks of other timers (or any tick while none runs) change nothing.
    if (cmd != nullptr && m_timerId != -1 && DGCommandTimerId(cmd) == uint32_t(m_timerId))
        RollingDraw(m_pSurface, true);
    if (m_gate != nullptr)
        m_gate(0);
    return 0;
}

void DGRollingTextButton::checkRollingState(int state)
{
    if (!ValidState(state) || m_measured[state])
        return;
    DGAbstractTextDrawer* d = TextDrawer(state);
    int rolling = 0;
    if (d != nullptr) {
        char charset = static_cast<char>(CHARSET_UTF8);
        if (d->getTextCharSetByDefaultSetting() && SetupClass::m_ptr != nullptr)
            charset = static_cast<char>(
                TextEncodingToCharset(SetupClass::m_ptr->GetTextSubtitleEncoding()) & 0xFF);
        FontRenderer* font = nullptr;
        ResourceMgr* mgr = ResourceMgr::GetInstance();
        if (mgr != nullptr && !mgr->GetFontRenderer(&font, osd_language(-1)))
            font = nullptr;
        rolling = DGRollingMeasure(font, m_pFullCopy[state], charset, m_textDimension.w,
                                   d->GetFontSize(), m_rollSwitch[state]);
    }
    m_rolling[state] = rolling;
    const int style = DGRollingTextStyle(m_textStyle[state], rolling != 0);
    if (style != m_textStyle[state]) {
        m_textStyle[state] = style;
        if (d != nullptr)
            d->SetTextStyle(style);
    }
    m_measured[state] = true;
}

void DGRollingTextButton::Show(int state, int offset, bool separator)
{
    if (separator) {
        DGTextCopy(m_pTextBuffer, DGTEXT_BUFFER_SIZE, m_separator);
        m_pExternalText = m_separator;
        return;
    }
    const int copyLength = static_cast<int>(strlen(m_pFullCopy[state]));
    DGTextCopy(m_pTextBuffer, DGTEXT_BUFFER_SIZE,
               m_pFullCopy[state] + (offset < copyLength ? offset : copyLength));
    m_pExternalText = m_pFullText[state];
    if (m_pExternalText != nullptr) {
        const int length = static_cast<int>(strlen(m_pExternalText));
        m_pExternalText += offset < length ? offset : length;
    }
}

void DGRollingTextButton::DrawChains(void* surface, int state)
{
    if (IsVisible())
        m_pDrawerManager->Draw(surface, state);
}

HRESULT DGRollingTextButton::DrawImpl(void* surface)
{
    const int s = CurrentState();
    if (s < 0)
        return HR_OK;
    if (surface == nullptr)
        surface = m_pSurface;
    checkRollingState(s);
    if (m_rolling[s] != 0) {
        Show(s, 0, false);
        m_offset[s] = 0;
        if (m_bActive && m_timerId == -1)
            StartTimer();
        m_startTime = 0;
        RollingDraw(surface, false);
    } else {
        if (m_bActive)
            StopTimer();
        Show(s, 0, false);
        DrawChains(surface, s);
    }
    return HR_OK;
}

void DGRollingTextButton::RollingDraw(void* surface, bool fromTimer)
{
    const int s = CurrentState();
    if (s < 0 || s >= STATE_COUNT || m_rolling[s] == 0)
        return;
    DGAbstractTextDrawer* d = TextDrawer(s);
    // Scrolling text is left-aligned.
    if (d != nullptr)
        d->SetTextStyle(DGRollingDrawStyle(m_textStyle[s]));

    const char* full = GetOrgText(s);
    if (full == nullptr)
        full = "";
    const bool bySetting = d != nullptr && d->getTextCharSetByDefaultSetting();
    DGRollingPass pass{m_offset[s], m_startTime};
    const char* shown = nullptr;
    const char* step = DGRollingAdvance(&pass, full, &shown, pli_getMilliseconds(), m_separator,
                                        bySetting ? SettingsCharLength : Utf8CharLength);
    m_offset[s] = pass.offset;
    m_startTime = pass.startTime;
    if (step == nullptr)
        return; // no time has passed since the pass began
    if (shown == m_separator)
        Show(s, 0, true);
    else
        Show(s, static_cast<int>(shown - full), false);

    void* holderSurface = m_ppSurfaceHolder != nullptr ? *m_ppSurfaceHolder : nullptr;
    if (fromTimer && holderSurface != nullptr) {
        DrawChains(holderSurface, s);
        DG_BitBlt(surface, m_x, m_y, m_w, m_h, holderSurface, 0, m_x, m_y, 11, nullptr,
                  _START_CONER(0));
    } else {
        DrawChains(surface, s);
    }
}

DGFocusControl* DGRollingTextButtonFactory::Create(void* surface, int menuX, int menuY, void* param)
{
    if (param == nullptr) {
        printf("DGRollingTextButtonFactory::Create: no parameter record, no button\n");
        return nullptr;
    }
    DG_PARAM_WORD* w = static_cast<DG_PARAM_WORD*>(param);
    auto word = [w](int i) { return static_cast<int>(w[i]); };
    // The record's words are wider than int on 64-bit hosts: the switches
    // are copied rather than handed as the record's address.
    int rollSwitches[DGAbstractTextButton::STATE_COUNT];
    for (int s = 0; s < DGAbstractTextButton::STATE_COUNT; ++s)
        rollSwitches[s] = word(RTBP_ROLL_SWITCH + s);
    const int style = word(RTBP_STYLE);
    DGRollingTextButton* b =
        new DGRollingTextButton(surface, menuX + word(RTBP_X), menuY + word(RTBP_Y), word(RTBP_W),
                                word(RTBP_H), style, rollSwitches, nullptr, false);

    if (style >= 1 && style <= 3) {
        const int textStyle = style == 3 ? 2 : style;
        for (int s = 0; s < DGAbstractTextButton::STATE_COUNT; ++s) {
            const int k = s == 0 ? 0 : (s == 3 ? 2 : 1); // word of states 0, 1-2, 3
            const int background = word(RTBP_BACKGROUND_0 + k);
            if (style == 1)
                b->AddBackgroundDrawer(s, new DGTrivialBackgroundDrawer(b, background));
            else
                b->AddBackgroundDrawer(
                    s, new DGBmpBackgroundDrawer(b, background,
                                                 _COLORKEYMODE(word(RTBP_KEY_MODE_0 + k)),
                                                 word(RTBP_KEY_0 + k)));
            b->AddTextDrawer(s, new DGTrivialTextDrawer(b, word(RTBP_TEXT_COLOR_0 + k), background,
                                                        s, textStyle, 1, 0, false));
        }
        b->m_ppSurfaceHolder =
            reinterpret_cast<void**>(w[style == 1 ? RTBP_HOLDER_COLOR : RTBP_HOLDER_IMAGE]);
        if (style == 3) {
            const int inset = word(RTBP_INSET);
            const int tw = word(RTBP_W) - 2 * inset;
            b->SetTextDimension(inset, 0, tw > 0 ? tw : 0, word(RTBP_H));
        }
    }

    char* text = nullptr;
    ResourceMgr* mgr = ResourceMgr::GetInstance();
    if (mgr != nullptr && !mgr->GetString(word(RTBP_STRING_ID), &text))
        text = nullptr;
    b->SetText(0, text, word(RTBP_FONT_SIZE_0), word(RTBP_TEXT_STYLE));
    b->SetText(1, text, word(RTBP_FONT_SIZE_1), word(RTBP_TEXT_STYLE));
    b->SetText(2, text, word(RTBP_FONT_SIZE_1), word(RTBP_TEXT_STYLE));
    b->SetText(3, text, word(RTBP_FONT_SIZE_0), word(RTBP_TEXT_STYLE));
    b->RegDrawers();
    b->SetRollingActive();
    return b;
}
