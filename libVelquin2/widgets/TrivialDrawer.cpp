// Background, border and text drawers: colour fills, bevels, 3-D frames,
// resource images, surface copies and button texts through the font renderer.
#include "Platform_Lib/Graphics/TrivialDrawer.h"

#include <stdint.h>
#include <string.h>

#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"
#include "Platform_Lib/Graphics/VisualComponent.h"
#include "Platform_Lib/Graphics/ButtonParam.h"
#include "Platform_Lib/Graphics/TextButton.h"
#include "SetupClass.h"
#include "render.h"
#include "render_charset.h"
#include "WidgetText.h"
#include "resource.h"

namespace
{

const int kWhite = int(0xFFFFFFFFu);
const int kBlack = int(0xFF000000u);
const int kDark = int(0xFF404040u);
const int kGrey = int(0xFF808080u);
const int kLight = int(0xFFD4D0C8u);

// The owner's rectangle as every drawer paints it.
_rectangle_dimension OwnerBox(DGVisualComponent* owner)
{
    if (owner == nullptr)
        return _rectangle_dimension{0, 0, 0, 0};
    return DGAbstractDrawer::RefreshDimension(owner->m_x, owner->m_y, owner->m_w, owner->m_h);
}

void Fill(SURFACEHANDLE surface, int x, int y, int w, int h, int color)
{
    DG_DrawRectangle(surface, x, y, w, h, color, nullptr);
}

// Two-pixel frame inset by two pixels.
void InsetFrame(SURFACEHANDLE surface, const _rectangle_dimension& r, int color)
{
    Fill(surface, r.x + 2, r.y + 2, r.w - 4, 2, color);
    Fill(surface, r.x + r.w - 4, r.y + 4, 2, r.h - 8, color);
    Fill(surface, r.x + 2, r.y + 4, 2, r.h - 8, color);
    Fill(surface, r.x + 2, r.y + r.h - 4, r.w - 4, 2, color);
}

} // namespace

// The drawers that keep their colour: the colour is theirs, and the chain's.
#define DG_KEEPS_COLOR(Class)                                                                      \
    int Class::GetMainColor()                                                                      \
    {                                                                                              \
        return m_color;                                                                            \
    }                                                                                              \
    void Class::SetMainColor(int color)                                                            \
    {                                                                                              \
        m_color = color;                                                                           \
        DGAbstractDrawer::SetMainColor(color);                                                     \
    }                                                                                              \
    void Class::SetMainImage(int imageId)                                                          \
    {                                                                                              \
        DGAbstractDrawer::SetMainImage(imageId);                                                   \
    }

DG_KEEPS_COLOR(DGTrivialBackgroundDrawer)
DG_KEEPS_COLOR(DGUniversalBackgroundDrawer)
DG_KEEPS_COLOR(DGTrivialButtonUnFocusBackgroundDrawer)
DG_KEEPS_COLOR(DGTrivialButtonFocusBackgroundDrawer)
DG_KEEPS_COLOR(DGTrivialInputBackgroundDrawer)
DG_KEEPS_COLOR(DGTabBackgroundDrawer)
DG_KEEPS_COLOR(DG3DBorderDrawer)
DG_KEEPS_COLOR(DGLower3DBorderDrawer)
#undef DG_KEEPS_COLOR

DGTrivialBackgroundDrawer::DGTrivialBackgroundDrawer(DGVisualComponent* owner, int color)
    : DGAbstractBackgroundDrawer(owner), m_color(color)
{
}

HRESULT DGTrivialBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    Fill(surface, r.x, r.y, r.w, r.h, m_color);
    return HR_OK;
}

DGUniversalBackgroundDrawer::DGUniversalBackgroundDrawer(DGVisualComponent* owner, int state,
                                                         BasicBgImageParam* param)
    : DGAbstractBackgroundDrawer(owner), m_color(0)
{
    // Words 5 and 6 are the menus' states; a button's four states reach up
    // to word 8.
    if (param != nullptr && state >= 0 && 5 + state < 12)
        m_color = int(param->word[5 + state]);
}

HRESULT DGUniversalBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    Fill(surface, r.x, r.y, r.w, r.h, m_color);
    return HR_OK;
}

DGTrivialBackgroundWithBorderDrawer::DGTrivialBackgroundWithBorderDrawer(DGVisualComponent* owner,
                                                                         int color, int borderColor)
    : DGTrivialBackgroundDrawer(owner, color), m_borderColor(borderColor)
{
}

HRESULT DGTrivialBackgroundWithBorderDrawer::DrawImpl(SURFACEHANDLE surface)
{
    DGTrivialBackgroundDrawer::DrawImpl(surface);
    InsetFrame(surface, OwnerBox(m_pOwner), m_borderColor);
    return HR_OK;
}

DGTrivialButtonUnFocusBackgroundDrawer::DGTrivialButtonUnFocusBackgroundDrawer(
    DGVisualComponent* owner, int color)
    : DGAbstractBackgroundDrawer(owner), m_color(color)
{
}

HRESULT DGTrivialButtonUnFocusBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    const int x = r.x, y = r.y, w = r.w, h = r.h;
    Fill(surface, x, y, w, h, m_color);
    Fill(surface, x, y, w - 1, 1, kWhite);
    Fill(surface, x, y + 1, 1, h - 2, kWhite);
    Fill(surface, x + w - 1, y, 1, h - 1, kDark);
    Fill(surface, x, y + h - 1, w, 1, kDark);
    Fill(surface, x + 2, y + h - 2, w - 3, 1, kGrey);
    Fill(surface, x + w - 2, y + 2, 1, h - 4, kGrey);
    return HR_OK;
}

DGTrivialButtonFocusBackgroundDrawer::DGTrivialButtonFocusBackgroundDrawer(DGVisualComponent* owner,
                                                                           int color)
    : DGAbstractBackgroundDrawer(owner), m_color(color)
{
}

HRESULT DGTrivialButtonFocusBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    const int x = r.x, y = r.y, w = r.w, h = r.h;
    Fill(surface, x, y, w, h, m_color);
    Fill(surface, x, y, w - 1, 1, kBlack);
    Fill(surface, x, y + 1, 1, h - 2, kBlack);
    Fill(surface, x + w - 1, y, 1, h - 1, kBlack);
    Fill(surface, x, y + h - 1, w, 1, kBlack);
    Fill(surface, x + 1, y + h - 2, w - 2, 1, kGrey);
    Fill(surface, x + w - 2, y + 1, 1, h - 3, kGrey);
    Fill(surface, x + 2, y + h - 3, w - 3, 1, kDark);
    Fill(surface, x + w - 3, y + 2, 1, h - 5, kDark);
    return HR_OK;
}

DGTrivialInputBackgroundDrawer::DGTrivialInputBackgroundDrawer(DGVisualComponent* owner, int color)
    : DGAbstractBackgroundDrawer(owner), m_color(color)
{
}

HRESULT DGTrivialInputBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    const int x = r.x, y = r.y, w = r.w, h = r.h;
    Fill(surface, x, y, w, h, m_color);
    Fill(surface, x, y, w, 1, kGrey);
    Fill(surface, x, y + 1, 1, h - 2, kGrey);
    Fill(surface, x + 1, y + 1, w - 2, 1, kDark);
    Fill(surface, x + 1, y + 2, 1, h - 4, kDark);
    Fill(surface, x + w - 2, y + 1, 1, h - 2, kLight);
    Fill(surface, x + 1, y + h - 2, w - 3, 1, kLight);
    Fill(surface, x + w - 1, y + 1, 1, h - 1, kWhite);
    Fill(surface, x, y + h - 1, w - 1, 1, kWhite);
    return HR_OK;
}

DGTabBackgroundDrawer::DGTabBackgroundDrawer(DGVisualComponent* owner, int color)
    : DGAbstractBackgroundDrawer(owner), m_color(color)
{
}

HRESULT DGTabBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    Fill(surface, r.x + 1, r.y + 1, r.w - 2, r.h - 2, m_color);
    return HR_OK;
}

DG3DBorderDrawer::DG3DBorderDrawer(DGVisualComponent* owner)
    : DGAbstractBorderDrawer(owner), m_color(0)
{
}

HRESULT DG3DBorderDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    const int x = r.x, y = r.y, w = r.w, h = r.h;
    Fill(surface, x, y, 1, h - 1, int(0xFFBFBFBFu));
    Fill(surface, x + 1, y, w - 1, 1, int(0xFFBFBFBFu));
    Fill(surface, x + w - 1, y + 1, 1, h - 1, int(0xFF3F3F3Fu));
    Fill(surface, x, y + h - 1, w - 1, 1, int(0xFF3F3F3Fu));
    Fill(surface, x + 1, y + 1, 1, h - 3, int(0xFF9F9F9Fu));
    Fill(surface, x + 2, y + 1, w - 3, 1, int(0xFF9F9F9Fu));
    Fill(surface, x + w - 2, y + 2, 1, h - 3, int(0xFF5F5F5Fu));
    Fill(surface, x + 1, y + h - 2, w - 3, 1, int(0xFF5F5F5Fu));
    Fill(surface, x + 2, y + 2, 1, h - 5, int(0xFF1F1F1Fu));
    Fill(surface, x + 3, y + 2, w - 5, 1, int(0xFF1F1F1Fu));
    Fill(surface, x + w - 3, y + 3, 1, h - 5, int(0xFF1F1F1Fu));
    Fill(surface, x + 2, y + h - 3, w - 5, 1, int(0xFF1F1F1Fu));
    return HR_OK;
}

DGLower3DBorderDrawer::DGLower3DBorderDrawer(DGVisualComponent* owner)
    : DGAbstractBorderDrawer(owner), m_color(0)
{
}

HRESULT DGLower3DBorderDrawer::DrawImpl(SURFACEHANDLE surface)
{
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    const int x = r.x, y = r.y, w = r.w, h = r.h;
    Fill(surface, x, y, 1, h - 1, int(0xFF3F3F3Fu));
    Fill(surface, x + 1, y, w - 1, 1, int(0xFF3F3F3Fu));
    Fill(surface, x + w - 1, y + 1, 1, h - 1, int(0xFFBFBFBFu));
    Fill(surface, x, y + h - 1, w - 1, 1, int(0xFFBFBFBFu));
    Fill(surface, x + 1, y + 1, 1, h - 3, int(0xFF1F1F1Fu));
    Fill(surface, x + 2, y + 1, w - 3, 1, int(0xFF1F1F1Fu));
    Fill(surface, x + w - 2, y + 2, 1, h - 3, int(0xFF1F1F1Fu));
    Fill(surface, x + 1, y + h - 2, w - 3, 1, int(0xFF1F1F1Fu));
    return HR_OK;
}

DGSurfaceBackgroundDrawer::DGSurfaceBackgroundDrawer(DGVisualComponent* owner,
                                                     _COLORKEYMODE keyMode, int colorKey,
                                                     void** surfacePtr)
    : DGAbstractBackgroundDrawer(owner), m_colorKeyMode(keyMode), m_colorKey(colorKey),
      m_surfacePtr(surfacePtr)
{
}

HRESULT DGSurfaceBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    if (m_surfacePtr == nullptr || *m_surfacePtr == nullptr)
        return HR_OK;
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    DG_AlphaBlt(surface, r.x, r.y, r.w, r.h, *m_surfacePtr, 0, r.x, r.y, ALPHAMODE_0, 0, 0, 0, 0,
                COLORKEY_NONE, 0, nullptr, START_CONER_TOP_LEFT);
    return HR_OK;
}

int DGSurfaceBackgroundDrawer::GetMainColor()
{
    return 0;
}

void DGSurfaceBackgroundDrawer::SetMainColor(int) {}

void DGSurfaceBackgroundDrawer::SetMainImage(int) {}

// ---- Image drawers ------------------------------------------------------------

namespace
{

// One reference on image id; false when the manager is missing or refused
// the id (then there is nothing to give back).
bool LoadResourceImage(int id, DGIMAGEHDR** image)
{
    *image = nullptr;
    ResourceMgr* manager = ResourceMgr::GetInstance();
    if (manager == nullptr)
        return false;
    return manager->LoadImage(id, image) == 1;
}

void UnloadResourceImage(int id, bool* loaded, DGIMAGEHDR** image)
{
    if (*loaded) {
        if (ResourceMgr* manager = ResourceMgr::GetInstance())
            manager->UnloadImage(id);
    }
    *loaded = false;
    *image = nullptr;
}

// The whole image (or the part src of it) over the rectangle; nothing for an
// image that did not load.
void DrawImage(SURFACEHANDLE surface, const _rectangle_dimension& r, DGIMAGEHDR* image,
               const _rectangle_dimension* src, _COLORKEYMODE mode, int key)
{
    if (image == nullptr)
        return;
    const _rectangle_dimension whole = {0, 0, image->ori_width, image->ori_height};
    const _rectangle_dimension& s = src != nullptr ? *src : whole;
    DG_DrawBitmapEx1(surface, r.x, r.y, r.w, r.h, image, s.x, s.y, s.w, s.h, mode, unsigned(key),
                     ALPHAMODE_2, 0, 0);
}

} // namespace

DGBmpBackgroundDrawer::DGBmpBackgroundDrawer(DGVisualComponent* owner, int imageId,
                                             _COLORKEYMODE keyMode, int colorKey)
    : DGAbstractBackgroundDrawer(owner), m_pImage(nullptr), m_imageId(imageId),
      m_colorKeyMode(keyMode), m_colorKey(colorKey), m_bLoaded(false)
{
    if (m_imageId != -1)
        m_bLoaded = LoadResourceImage(m_imageId, &m_pImage);
}

DGBmpBackgroundDrawer::~DGBmpBackgroundDrawer()
{
    UnloadResourceImage(m_imageId, &m_bLoaded, &m_pImage);
}

HRESULT DGBmpBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    if (m_imageId == -1)
        return HR_OK;
    DrawImage(surface, OwnerBox(m_pOwner), m_pImage, nullptr, m_colorKeyMode, m_colorKey);
    return HR_OK;
}

void DGBmpBackgroundDrawer::SetMainImage(int imageId)
{
    if (imageId == m_imageId)
        return;
    UnloadResourceImage(m_imageId, &m_bLoaded, &m_pImage);
    if (imageId != -1)
        m_bLoaded = LoadResourceImage(imageId, &m_pImage);
    m_imageId = imageId;
    DGAbstractDrawer::SetMainImage(imageId);
}

DGUniversalBmpBackgroundDrawer::DGUniversalBmpBackgroundDrawer(DGVisualComponent* owner, int state,
                                                               BasicBgImageParam* param)
    : DGAbstractBackgroundDrawer(owner), m_pImage(nullptr), m_imageId(-1),
      m_colorKeyMode(COLORKEY_SRC), m_colorKey(DG_TRANSPARENT_COLOR), m_bLoaded(false)
{
    if (param != nullptr && state >= 0 && 5 + state < 12)
        m_imageId = int(param->word[5 + state]);
    if (m_imageId >= 0)
        m_bLoaded = LoadResourceImage(m_imageId, &m_pImage);
}

DGUniversalBmpBackgroundDrawer::~DGUniversalBmpBackgroundDrawer()
{
    UnloadResourceImage(m_imageId, &m_bLoaded, &m_pImage);
}

HRESULT DGUniversalBmpBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    if (m_imageId < 0)
        return HR_OK;
    DrawImage(surface, OwnerBox(m_pOwner), m_pImage, nullptr, m_colorKeyMode, m_colorKey);
    return HR_OK;
}

void DGUniversalBmpBackgroundDrawer::SetMainImage(int imageId)
{
    if (imageId == m_imageId)
        return;
    UnloadResourceImage(m_imageId, &m_bLoaded, &m_pImage);
    if (imageId >= 0)
        m_bLoaded = LoadResourceImage(imageId, &m_pImage);
    m_imageId = imageId;
    DGAbstractDrawer::SetMainImage(imageId);
}

DGPartialBmpBackgroundDrawer::DGPartialBmpBackgroundDrawer(DGVisualComponent* owner, int imageId,
                                                           _COLORKEYMODE keyMode, int colorKey)
    : DGAbstractBackgroundDrawer(owner), m_pImage(nullptr), m_imageId(imageId),
      m_colorKeyMode(keyMode), m_colorKey(colorKey), m_bLoaded(false)
{
    if (m_imageId != -1)
        m_bLoaded = LoadResourceImage(m_imageId, &m_pImage);
}

DGPartialBmpBackgroundDrawer::~DGPartialBmpBackgroundDrawer()
{
    UnloadResourceImage(m_imageId, &m_bLoaded, &m_pImage);
}

HRESULT DGPartialBmpBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    if (m_imageId == -1)
        return HR_OK;
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    DrawImage(surface, r, m_pImage, &r, m_colorKeyMode, m_colorKey);
    return HR_OK;
}

void DGPartialBmpBackgroundDrawer::SetMainImage(int imageId)
{
    // Released and loaded again even for the same id.
    UnloadResourceImage(m_imageId, &m_bLoaded, &m_pImage);
    if (imageId != -1)
        m_bLoaded = LoadResourceImage(imageId, &m_pImage);
    m_imageId = imageId;
    DGAbstractDrawer::SetMainImage(imageId);
}

DGBmpBackgroundWithBorderDrawer::DGBmpBackgroundWithBorderDrawer(DGVisualComponent* owner,
                                                                 int imageId, _COLORKEYMODE keyMode,
                                                                 int colorKey, int borderColor)
    : DGBmpBackgroundDrawer(owner, imageId, keyMode, colorKey), m_borderColor(borderColor)
{
}

HRESULT DGBmpBackgroundWithBorderDrawer::DrawImpl(SURFACEHANDLE surface)
{
    DGBmpBackgroundDrawer::DrawImpl(surface);
    InsetFrame(surface, OwnerBox(m_pOwner), m_borderColor);
    return HR_OK;
}

DGSurfaceBmpBackgroundDrawer::DGSurfaceBmpBackgroundDrawer(DGVisualComponent* owner, int imageId,
                                                           _COLORKEYMODE keyMode, int colorKey,
                                                           void** surfacePtr, int x2, int y2,
                                                           int w2, int h2)
    : DGAbstractBackgroundDrawer(owner), m_pImage(nullptr), m_imageId(imageId),
      m_colorKeyMode(keyMode), m_colorKey(colorKey), m_bLoaded(false), m_surfacePtr(surfacePtr),
      m_x2(x2), m_y2(y2), m_w2(w2), m_h2(h2)
{
    if (m_imageId == -1)
        return;
    m_bLoaded = LoadResourceImage(m_imageId, &m_pImage);
    if (m_pImage != nullptr && m_surfacePtr != nullptr && *m_surfacePtr != nullptr)
        DG_DrawBitmapEx1(*m_surfacePtr, m_x2, m_y2, m_w2, m_h2, m_pImage, 0, 0, m_pImage->ori_width,
                         m_pImage->ori_height, COLORKEY_NONE, unsigned(m_colorKey), ALPHAMODE_2, 0,
                         0);
}

DGSurfaceBmpBackgroundDrawer::~DGSurfaceBmpBackgroundDrawer()
{
    UnloadResourceImage(m_imageId, &m_bLoaded, &m_pImage);
}

HRESULT DGSurfaceBmpBackgroundDrawer::DrawImpl(SURFACEHANDLE surface)
{
    if (m_imageId < 0)
        return HR_OK;
    const _rectangle_dimension r = OwnerBox(m_pOwner);
    // The background under the rectangle first, then the pre-drawn image.
    SURFACEHANDLE background = CBackgroundSurface::theSurface.surface;
    if (background != nullptr)
        DG_BitBlt(surface, r.x, r.y, r.w, r.h, background, 0, r.x, r.y, 11, nullptr,
                  START_CONER_TOP_LEFT);
    if (m_surfacePtr != nullptr && *m_surfacePtr != nullptr)
        DG_AlphaBlt(surface, r.x, r.y, m_w2, m_h2, *m_surfacePtr, 0, m_x2, m_y2, ALPHAMODE_0, 0, 0,
                    0, 0, COLORKEY_SRC, DG_TRANSPARENT_COLOR, nullptr, START_CONER_TOP_LEFT);
    return HR_OK;
}

void DGSurfaceBmpBackgroundDrawer::SetMainImage(int imageId)
{
    if (imageId == m_imageId)
        return;
    UnloadResourceImage(m_imageId, &m_bLoaded, &m_pImage);
    if (imageId != -1) {
        m_bLoaded = LoadResourceImage(imageId, &m_pImage);
        if (m_pImage != nullptr && m_surfacePtr != nullptr && *m_surfacePtr != nullptr)
            DG_DrawBitmapEx(*m_surfacePtr, m_x2, m_y2, m_w2, m_h2, m_pImage, COLORKEY_NONE,
                            unsigned(m_colorKey));
    }
    // The id is stored in any case; nothing goes along the chain.
    m_imageId = imageId;
}

// ---- Text drawers ----

namespace
{

// The renderer's fixed trailing arguments: no render result, first line 0,
// no shadow, italic 16384, colours in the surface's format, no rotation.
const long kItalic = 16384;

void TextOut(FontRenderer* font, SURFACEHANDLE surface, const _rectangle_dimension& box, int color,
             int secondary, char* text, char charset, int style, int height)
{
    font->DG_TextOut(surface, box.x, box.y, box.w, box.h, color, secondary, text, charset, style,
                     height, nullptr, 0, 0, 0, 0, kItalic, PIXELFORMAT_AS_SURFACE, 0.0f, -1.0f, -1,
                     -1, -1, -1, -1, -1, nullptr);
}

} // namespace

DGTrivialTextDrawer::DGTrivialTextDrawer(DGAbstractTextButton* button, int textColor,
                                         int secondaryColor, int state, int textStyle, int fontSize,
                                         int inset, bool charsetBySetting)
    : DGAbstractTextDrawer(button, state), m_textStyle(textStyle), m_fontSize(fontSize),
      m_inset(inset), m_bCharsetBySetting(charsetBySetting), m_fontId(static_cast<ENUM_FONT>(0)),
      m_fontStyle(static_cast<ENUM_FONT_STYLE>(2)), m_textColor(textColor),
      m_secondaryColor(secondaryColor)
{
}

HRESULT DGTrivialTextDrawer::DrawImpl(SURFACEHANDLE surface)
{
    if (m_ppText == nullptr || *m_ppText == nullptr || m_pButton == nullptr)
        return HR_OK;
    const int size = RefreshFontSize(m_fontSize);
    if (!FetchFont("TrivialDrawer", 485,
                   "virtual HRESULT DGTrivialTextDrawer::DrawImpl(SURFACEHANDLE)"))
        return HR_FAIL;
    m_pFont->SetHeight(size);
    const rect_t& t = m_pButton->m_textDimension;
    const _rectangle_dimension box =
        RefreshDimension(m_pOwner->m_x + t.x + m_inset, m_pOwner->m_y + t.y, t.w - m_inset, t.h);
    char charset = static_cast<char>(CHARSET_UTF8);
    if (m_bCharsetBySetting && SetupClass::m_ptr != nullptr)
        charset = static_cast<char>(
            TextEncodingToCharset(SetupClass::m_ptr->GetTextSubtitleEncoding()) & 0xFF);
    TextOut(m_pFont, surface, box, m_textColor, m_secondaryColor, *m_ppText, charset, m_textStyle,
            -1);
    return HR_OK;
}

int DGTrivialTextDrawer::GetMainColor()
{
    return m_textColor;
}

void DGTrivialTextDrawer::SetMainColor(int color)
{
    m_textColor = color;
    DGAbstractDrawer::SetMainColor(color);
}

// Text drawers show no image.
void DGTrivialTextDrawer::SetMainImage(int) {}

void DGTrivialTextDrawer::SetSecondaryColor(int color)
{
    m_secondaryColor = color;
}

void DGTrivialTextDrawer::SetFontSize(int size)
{
    m_fontSize = size;
}

void DGTrivialTextDrawer::SetTextStyle(int style)
{
    m_textStyle = style;
}

void DGTrivialTextDrawer::SetFontStyle(ENUM_FONT_STYLE style)
{
    m_fontStyle = style;
}

void DGTrivialTextDrawer::SetTextColor(int color)
{
    m_textColor = color;
}

void DGTrivialTextDrawer::SetFontID(ENUM_FONT font)
{
    m_fontId = font;
}

int DGTrivialTextDrawer::GetFontSize()
{
    return m_fontSize;
}

int DGTrivialTextDrawer::GetTextStyle()
{
    return m_textStyle;
}

void DGTrivialTextDrawer::SetTextCharSetByDefaultSetting(bool bySetting)
{
    m_bCharsetBySetting = bySetting;
}

bool DGTrivialTextDrawer::getTextCharSetByDefaultSetting()
{
    return m_bCharsetBySetting;
}

ENUM_FONT_STYLE DGTrivialTextDrawer::GetFontStyle()
{
    return m_fontStyle;
}

ENUM_FONT DGTrivialTextDrawer::GetFontID()
{
    return m_fontId;
}

DGProgramTitleDrawer::DGProgramTitleDrawer(DGAbstractTextButton* button, int textColor,
                                           int secondaryColor, int state, int textStyle,
                                           int fontSize)
    : DGTrivialTextDrawer(button, textColor, secondaryColor, state, textStyle, fontSize, 0, false),
      m_titleTextColor(textColor), m_titleSecondaryColor(secondaryColor),
      m_titleTextStyle(textStyle)
{
}

// A button's own copy holds a whole title record.
static_assert(DGTEXT_BUFFER_SIZE >=
                  DGProgramTitleDrawer::LINE_BYTES * DGProgramTitleDrawer::LINE_COUNT,
              "a title record fits the button's buffer");

HRESULT DGProgramTitleDrawer::DrawImpl(SURFACEHANDLE surface)
{
    if (m_ppText == nullptr || *m_ppText == nullptr || m_pOwner == nullptr)
        return HR_OK;
    // The owner's rectangle is the caller's: the layout is computed in 64
    // bits and each result kept within int.
    const int64_t x = m_pOwner->m_x, y = m_pOwner->m_y, w = m_pOwner->m_w, h = m_pOwner->m_h;
    auto clamp = [](int64_t v) {
        return static_cast<int>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    };
    const int64_t a = (h - ((h - 10) & ~int64_t(3))) >> 1;
    const int64_t b = ((4 * (h - 10)) / 3) & ~int64_t(3);
    const int64_t s = RefreshFontSize(clamp((h - a) / 3));
    if (!FetchFont("TrivialDrawer", 416,
                   "virtual HRESULT DGProgramTitleDrawer::DrawImpl(SURFACEHANDLE)"))
        return HR_FAIL;
    m_pFont->SetHeight(static_cast<int>(s));
    const int left = clamp(x + b + 2 * a + 46);
    const int right = clamp(x + w + 46);
    const int64_t top = y + a / 2;
    // The text is a record of three 32-byte lines, each NUL-padded or full;
    // a full line has no terminator, so each is drawn from a copy of at most
    // its own 32 bytes.
    const char* const record = *m_ppText;
    for (int n = 0; n < LINE_COUNT; ++n) {
        char line[LINE_BYTES + 1];
        const size_t length = strnlen(record + LINE_BYTES * n, LINE_BYTES);
        memcpy(line, record + LINE_BYTES * n, length);
        line[length] = '\0';
        // RefreshDimension carries (left, top, right, bottom) here.
        const _rectangle_dimension box =
            RefreshDimension(left, clamp(top + n * s), right, clamp(top + (n + 1) * s));
        m_pFont->DG_DrawText(surface, box.y, box.x, box.h, box.w, m_titleTextColor,
                             m_titleSecondaryColor, line, static_cast<char>(CHARSET_UTF8),
                             m_titleTextStyle, -1, nullptr, 0, 0, 0, 0, kItalic,
                             PIXELFORMAT_AS_SURFACE, nullptr);
    }
    return HR_OK;
}

// The title's size follows the owner's height, and its font is fixed.
void DGProgramTitleDrawer::SetFontSize(int) {}

void DGProgramTitleDrawer::SetTextStyle(int style)
{
    m_titleTextStyle = style;
}

void DGProgramTitleDrawer::SetFontStyle(ENUM_FONT_STYLE) {}

void DGProgramTitleDrawer::SetFontID(ENUM_FONT) {}

DGUniversalTextDrawer::DGUniversalTextDrawer(DGAbstractTextButton* button, int state,
                                             int secondaryColor, BasicButtonTextParam* param)
    : DGAbstractTextDrawer(button, state), m_textStyle(0), m_fontSize(0),
      m_secondaryColor(secondaryColor), m_textColor(0), m_fontId(static_cast<ENUM_FONT>(0)),
      m_fontStyle(static_cast<ENUM_FONT_STYLE>(2))
{
    if (param == nullptr)
        return;
    const DG_PARAM_WORD* word = param->word;
    if (button != nullptr)
        button->m_textDimension =
            rect_t{static_cast<int>(word[BBTP_X]), static_cast<int>(word[BBTP_Y]),
                   static_cast<int>(word[BBTP_W]), static_cast<int>(word[BBTP_H])};
    m_textStyle = static_cast<int>(word[BBTP_TEXT_STYLE]);
    if (state >= 0 && state < DGAbstractTextButton::STATE_COUNT) {
        m_fontSize = static_cast<int>(word[BBTP_FONT_SIZE + state]);
        m_textColor = static_cast<int>(word[BBTP_TEXT_COLOR + state]);
    }
}

HRESULT DGUniversalTextDrawer::DrawImpl(SURFACEHANDLE surface)
{
    if (m_ppText == nullptr || *m_ppText == nullptr || m_pButton == nullptr)
        return HR_OK;
    const int size = RefreshFontSize(m_fontSize);
    if (!FetchFont("TrivialDrawer", 539,
                   "virtual HRESULT DGUniversalTextDrawer::DrawImpl(SURFACEHANDLE)"))
        return HR_FAIL;
    const rect_t& t = m_pButton->m_textDimension;
    const _rectangle_dimension box =
        RefreshDimension(m_pOwner->m_x + t.x, m_pOwner->m_y + t.y, t.w, t.h);
    TextOut(m_pFont, surface, box, m_textColor, m_secondaryColor, *m_ppText,
            static_cast<char>(CHARSET_UTF8), m_textStyle, size);
    return HR_OK;
}

int DGUniversalTextDrawer::GetMainColor()
{
    return m_textColor;
}

void DGUniversalTextDrawer::SetMainColor(int color)
{
    m_textColor = color;
    DGAbstractDrawer::SetMainColor(color);
}

void DGUniversalTextDrawer::SetMainImage(int) {}

void DGUniversalTextDrawer::SetSecondaryColor(int color)
{
    m_secondaryColor = color;
}

void DGUniversalTextDrawer::SetFontSize(int size)
{
    m_fontSize = size;
}

void DGUniversalTextDrawer::SetTextStyle(int style)
{
    m_textStyle = style;
}

void DGUniversalTextDrawer::SetFontStyle(ENUM_FONT_STYLE style)
{
    m_fontStyle = style;
}

void DGUniversalTextDrawer::SetFontID(ENUM_FONT font)
{
    m_fontId = font;
}

int DGUniversalTextDrawer::GetFontSize()
{
    return m_fontSize;
}

int DGUniversalTextDrawer::GetTextStyle()
{
    return m_textStyle;
}

ENUM_FONT_STYLE DGUniversalTextDrawer::GetFontStyle()
{
    return m_fontStyle;
}

ENUM_FONT DGUniversalTextDrawer::GetFontID()
{
    return m_fontId;
}
