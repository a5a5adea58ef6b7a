// The concrete drawers that paint a component's background and border:
// colour fills, bevelled button and input-field looks, 3-D frames, resource
// images and copies from off-screen surfaces.
#ifndef PLATFORM_LIB_GRAPHICS_TRIVIALDRAWER_H
#define PLATFORM_LIB_GRAPHICS_TRIVIALDRAWER_H

#include "Platform_Lib/Graphics/AbstractDrawer.h"
#include "Platform_Lib/Graphics/ContainerMenu.h"

// A colour fill of the owner's rectangle.
class DGTrivialBackgroundDrawer : public DGAbstractBackgroundDrawer
{
public:
    DGTrivialBackgroundDrawer(DGVisualComponent* owner, int color);
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    int GetMainColor() override;
    void SetMainColor(int color) override;
    void SetMainImage(int imageId) override;

protected:
    int m_color;
};

// A colour fill whose colour is word 5 + state of a BasicBgImageParam.
class DGUniversalBackgroundDrawer : public DGAbstractBackgroundDrawer
{
public:
    DGUniversalBackgroundDrawer(DGVisualComponent* owner, int state, BasicBgImageParam* param);
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    int GetMainColor() override;
    void SetMainColor(int color) override;
    void SetMainImage(int imageId) override;

protected:
    int m_color;
};

// The colour fill with a two-pixel frame inset by two pixels.
class DGTrivialBackgroundWithBorderDrawer : public DGTrivialBackgroundDrawer
{
public:
    DGTrivialBackgroundWithBorderDrawer(DGVisualComponent* owner, int color, int borderColor);
    HRESULT DrawImpl(SURFACEHANDLE surface) override;

protected:
    int m_borderColor;
};

// Raised button.
class DGTrivialButtonUnFocusBackgroundDrawer : public DGAbstractBackgroundDrawer
{
public:
    DGTrivialButtonUnFocusBackgroundDrawer(DGVisualComponent* owner, int color);
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    int GetMainColor() override;
    void SetMainColor(int color) override;
    void SetMainImage(int imageId) override;

protected:
    int m_color;
};

// Focused button.
class DGTrivialButtonFocusBackgroundDrawer : public DGAbstractBackgroundDrawer
{
public:
    DGTrivialButtonFocusBackgroundDrawer(DGVisualComponent* owner, int color);
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    int GetMainColor() override;
    void SetMainColor(int color) override;
    void SetMainImage(int imageId) override;

protected:
    int m_color;
};

// Sunken input field.
class DGTrivialInputBackgroundDrawer : public DGAbstractBackgroundDrawer
{
public:
    DGTrivialInputBackgroundDrawer(DGVisualComponent* owner, int color);
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    int GetMainColor() override;
    void SetMainColor(int color) override;
    void SetMainImage(int imageId) override;

protected:
    int m_color;
};

// A fill one pixel inside the rectangle: the tab's corners stay untouched.
class DGTabBackgroundDrawer : public DGAbstractBackgroundDrawer
{
public:
    DGTabBackgroundDrawer(DGVisualComponent* owner, int color);
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    int GetMainColor() override;
    void SetMainColor(int color) override;
    void SetMainImage(int imageId) override;

protected:
    int m_color;
};

// Raised frame of three rings; keeps a colour it does not paint with.
class DG3DBorderDrawer : public DGAbstractBorderDrawer
{
public:
    explicit DG3DBorderDrawer(DGVisualComponent* owner);
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    int GetMainColor() override;
    void SetMainColor(int color) override;
    void SetMainImage(int imageId) override;

protected:
    int m_color;
};

// Sunken frame of two rings.
class DGLower3DBorderDrawer : public DGAbstractBorderDrawer
{
public:
    explicit DGLower3DBorderDrawer(DGVisualComponent* owner);
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    int GetMainColor() override;
    void SetMainColor(int color) override;
    void SetMainImage(int imageId) override;

protected:
    int m_color;
};

// A plain copy of the owner's rectangle from the surface that *surfacePtr
// holds, read at every draw. Key mode and key are kept, not used.
class DGSurfaceBackgroundDrawer : public DGAbstractBackgroundDrawer
{
public:
    DGSurfaceBackgroundDrawer(DGVisualComponent* owner, _COLORKEYMODE keyMode, int colorKey,
                              void** surfacePtr);
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    int GetMainColor() override;
    void SetMainColor(int color) override;
    void SetMainImage(int imageId) override;

protected:
    _COLORKEYMODE m_colorKeyMode;
    int m_colorKey;
    void** m_surfacePtr;
};

// A resource image stretched over the owner's rectangle. Holds one
// reference on its image (ResourceMgr::LoadImage) while it has one.
class DGBmpBackgroundDrawer : public DGAbstractBackgroundDrawer
{
public:
    DGBmpBackgroundDrawer(DGVisualComponent* owner, int imageId, _COLORKEYMODE keyMode,
                          int colorKey);
    ~DGBmpBackgroundDrawer() override;
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    void SetMainImage(int imageId) override;

protected:
    DGIMAGEHDR* m_pImage;
    int m_imageId;
    _COLORKEYMODE m_colorKeyMode;
    int m_colorKey;
    bool m_bLoaded; // the manager accepted the id: one reference to give back
};

// The image whose id is word 5 + state of a BasicBgImageParam.
class DGUniversalBmpBackgroundDrawer : public DGAbstractBackgroundDrawer
{
public:
    DGUniversalBmpBackgroundDrawer(DGVisualComponent* owner, int state, BasicBgImageParam* param);
    ~DGUniversalBmpBackgroundDrawer() override;
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    void SetMainImage(int imageId) override;

protected:
    DGIMAGEHDR* m_pImage;
    int m_imageId;
    _COLORKEYMODE m_colorKeyMode;
    int m_colorKey;
    bool m_bLoaded;
};

// The part of a screen-sized image that lies under the owner.
class DGPartialBmpBackgroundDrawer : public DGAbstractBackgroundDrawer
{
public:
    DGPartialBmpBackgroundDrawer(DGVisualComponent* owner, int imageId, _COLORKEYMODE keyMode,
                                 int colorKey);
    ~DGPartialBmpBackgroundDrawer() override;
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    void SetMainImage(int imageId) override;

protected:
    DGIMAGEHDR* m_pImage;
    int m_imageId;
    _COLORKEYMODE m_colorKeyMode;
    int m_colorKey;
    bool m_bLoaded;
};

// The image, then the two-pixel frame inset by two pixels.
class DGBmpBackgroundWithBorderDrawer : public DGBmpBackgroundDrawer
{
public:
    DGBmpBackgroundWithBorderDrawer(DGVisualComponent* owner, int imageId, _COLORKEYMODE keyMode,
                                    int colorKey, int borderColor);
    HRESULT DrawImpl(SURFACEHANDLE surface) override;

protected:
    int m_borderColor;
};

// An image pre-drawn into the surface *surfacePtr at (x2, y2, w2, h2), copied
// over the background surface's copy of the owner's rectangle.
class DGSurfaceBmpBackgroundDrawer : public DGAbstractBackgroundDrawer
{
public:
    DGSurfaceBmpBackgroundDrawer(DGVisualComponent* owner, int imageId, _COLORKEYMODE keyMode,
                                 int colorKey, void** surfacePtr, int x2, int y2, int w2, int h2);
    ~DGSurfaceBmpBackgroundDrawer() override;
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    void SetMainImage(int imageId) override;

protected:
    DGIMAGEHDR* m_pImage;
    int m_imageId;
    _COLORKEYMODE m_colorKeyMode;
    int m_colorKey;
    bool m_bLoaded;
    void** m_surfacePtr;
    int m_x2, m_y2, m_w2, m_h2;
};

// Text drawers: the button's current text for one state, through the
// resource manager's font renderer.
struct BasicButtonTextParam;

class DGTrivialTextDrawer : public DGAbstractTextDrawer
{
public:
    DGTrivialTextDrawer(DGAbstractTextButton* button, int textColor, int secondaryColor, int state,
                        int textStyle, int fontSize, int inset, bool charsetBySetting);
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    int GetMainColor() override;
    void SetMainColor(int color) override;
    void SetMainImage(int imageId) override;
    void SetSecondaryColor(int color) override;
    void SetFontSize(int size) override;
    void SetTextStyle(int style) override;
    void SetFontStyle(ENUM_FONT_STYLE style) override;
    void SetTextColor(int color) override;
    void SetFontID(ENUM_FONT font) override;
    int GetFontSize() override;
    int GetTextStyle() override;
    void SetTextCharSetByDefaultSetting(bool bySetting) override;
    bool getTextCharSetByDefaultSetting() override;
    ENUM_FONT_STYLE GetFontStyle() override;
    ENUM_FONT GetFontID() override;

protected:
    int m_textStyle;
    int m_fontSize;
    int m_inset; // pixels cut from the left of the text rectangle
    bool m_bCharsetBySetting;
    ENUM_FONT m_fontId;
    ENUM_FONT_STYLE m_fontStyle;
    int m_textColor;
    int m_secondaryColor;
};

// Three lines of a title, laid out from the owner's height. The text it draws
// is a record of three 32-byte lines at offsets 0, 32 and 64, each padded
// with NULs or filling its 32 bytes without a terminator; each line is drawn
// from at most its own 32 bytes, and no byte past the 96 is read. A button
// that shows its own copy holds the record in its 512-byte buffer (as far as
// the "%s" copy of SetText reaches; the rest of the buffer is cleared). A
// button that shows the caller's text (own text false, as the factories make
// it) hands the drawer the caller's pointer, which must address 96 readable
// bytes; SetText's "%s" copy of it also needs a NUL in the record, or right
// after it when all three lines are full.
class DGProgramTitleDrawer : public DGTrivialTextDrawer
{
public:
    enum { LINE_BYTES = 32, LINE_COUNT = 3 };

    DGProgramTitleDrawer(DGAbstractTextButton* button, int textColor, int secondaryColor, int state,
                         int textStyle, int fontSize);
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    void SetFontSize(int size) override;
    void SetTextStyle(int style) override;
    void SetFontStyle(ENUM_FONT_STYLE style) override;
    void SetFontID(ENUM_FONT font) override;

protected:
    int m_titleTextColor;
    int m_titleSecondaryColor;
    int m_titleTextStyle;
};

// Configured from a BasicButtonTextParam record.
class DGUniversalTextDrawer : public DGAbstractTextDrawer
{
public:
    DGUniversalTextDrawer(DGAbstractTextButton* button, int state, int secondaryColor,
                          BasicButtonTextParam* param);
    HRESULT DrawImpl(SURFACEHANDLE surface) override;
    int GetMainColor() override;
    void SetMainColor(int color) override;
    void SetMainImage(int imageId) override;
    void SetSecondaryColor(int color) override;
    void SetFontSize(int size) override;
    void SetTextStyle(int style) override;
    void SetFontStyle(ENUM_FONT_STYLE style) override;
    void SetFontID(ENUM_FONT font) override;
    int GetFontSize() override;
    int GetTextStyle() override;
    ENUM_FONT_STYLE GetFontStyle() override;
    ENUM_FONT GetFontID() override;

protected:
    int m_textStyle;
    int m_fontSize;
    int m_secondaryColor;
    int m_textColor;
    ENUM_FONT m_fontId;
    ENUM_FONT_STYLE m_fontStyle;
};

#endif
