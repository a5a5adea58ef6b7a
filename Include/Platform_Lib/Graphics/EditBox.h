// The toolkit's single-line text field: keeps its own text, draws a colour
// or a resource image as background and the text over it; and the factory
// that makes plain edit boxes from a menu table row.
#pragma once

#include "Platform_Lib/Graphics/ContainerMenu.h"
#include "Platform_Lib/Graphics/VisualComponent.h"

class FontRenderer;

class DGEditBox : public DGFocusControl
{
public:
    DGEditBox(int x, int y, int w, int h, int textColour, int backgroundColour);
    ~DGEditBox() override;

    HRESULT DrawImpl(void* surface) override;
    int IsVisible() override;
    int OnLeft() override;
    int OnRight() override;

    // At most 511 bytes are kept; a null text is an empty one.
    void SetText(char* text);
    // Appends c while the text is at most 255 bytes long.
    void AppendChar(char c);
    // Removes the last character (all the bytes of a UTF-8 sequence).
    void DeleteChar();
    void Clear();
    // Width of the text at the text height; 0 without a font.
    int GetTextWidth();
    void SetTextHeight(int h);
    void SetFont(FontRenderer* font);
    void SetCharSet(char charset);
    void SetCharFlag(int flag);

    void* m_pSurface;      // the surface of the last draw
    FontRenderer* m_pFont; // not owned
    char m_text[512];
    int m_textHeight; // below 1: the renderer's own height is kept
    signed char m_charset;
    int m_charFlag;
    rect_t m_box; // the constructor's rectangle; w and h size the background
    int m_textColour;
    int m_backgroundColour;
    int m_imageId; // resource image drawn as background; negative: the colour

private:
    DGEditBox(const DGEditBox&) = delete;
    DGEditBox& operator=(const DGEditBox&) = delete;
};

// param: six 32-bit words {x, y, w, h, text colour, background colour}, x and
// y relative to the menu. The box draws with the keyboard's font (g_pFont).
class DGEditBoxFactory : public DGAbstractFocusControlFactory
{
public:
    DGFocusControl* Create(void* surface, int menuX, int menuY, void* param) override;
    static DGEditBoxFactory theFactory;
};
