// The hint bar: text buttons and image buttons that tell the user what keys
// do (an image such as a coloured remote-control key, and a text beside it),
// filled by the host through setData.
#pragma once

#include "Platform_Lib/Graphics/ContainerMenu.h"

// 1: three text buttons; 2: seven pairs of an image button and a text button.
enum InfoHintMenuType {
    INFO_HINT_MENU_TEXTS = 1,
    INFO_HINT_MENU_PAIRS = 2,
};

class InfoHintMenu : public DGContainerMenu
{
public:
    enum { TEXT_BUFFERS = 10, TEXT_BUFFER_SIZE = 256, PAIRS = 7 };

    InfoHintMenu(void* surface, int x, int y, int w, int h, int style, DGContainerMenu* parent,
                 InfoHintMenuType type);
    ~InfoHintMenu() override;

    // The container's drawing inside a drawing guard.
    HRESULT DrawImpl(void* surface) override;

    // Buttons of a menu type (0 and null, with a message, for another type).
    static int getBtnCount(InfoHintMenuType type);
    static WND_DATA* getBtnParam(InfoHintMenuType type);

    // The text (null: " ") or image of every state of a text button;
    // HR_FALSE when the control at index is no text button.
    HRESULT setBtnData(int index, char* text);
    HRESULT setBtnImage(int index, int imageId);

    // Type 1: words 8, 9, 10 are the texts of buttons 0, 1, 2. Type 2: word 0
    // the font size (below 1: 30), words 1-7 image ids and 8-14 texts, pair k
    // (from the right) image word 7 - k on button 12 - 2k and text word 14 - k
    // on button 13 - 2k; the pairs are laid out leftwards from the right edge.
    HRESULT setData(InfoHintMenuType type, void* data);

    void* m_pDrawSurface;
    InfoHintMenuType m_type;
    char* m_pText[TEXT_BUFFERS]; // 256 bytes each, owned
    int m_nNextText;             // next free text buffer, from 0 at every setData

private:
    InfoHintMenu(const InfoHintMenu&) = delete;
    InfoHintMenu& operator=(const InfoHintMenu&) = delete;

    // Copies text into the next free buffer; null when all are taken.
    char* KeepText(const char* text);
};
