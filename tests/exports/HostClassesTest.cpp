// A host program of libVelquin2.so (linked with the shared library only, so
// it sees no more than the exported names): one class derived from each
// abstract class of the public headers, made, handed to the library and
// called back by it. That every abstract public class has such a class here
// is checked against the headers' own list.
#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "PublicClasses.h"

namespace
{

std::vector<std::string> drawn;

// The abstract classes derived from below, by qualified name.
const std::set<std::string> kDerived = {
    "DGAbstractDrawer",
    "DGAbstractBackgroundDrawer",
    "DGAbstractBorderDrawer",
    "DGAbstractTextDrawer",
    "DGFocusControl",
    "DGAbstractTextButton",
    "DGAbstractFocusControlFactory",
    "DGAbstractContainerMenuFactory",
};

class HostDrawer : public DGAbstractDrawer
{
public:
    explicit HostDrawer(DGVisualComponent* owner) : DGAbstractDrawer(owner) {}
    HRESULT DrawImpl(SURFACEHANDLE) override
    {
        drawn.push_back("drawer");
        return HR_OK;
    }
    void SetMainImage(int id) override { DGAbstractDrawer::SetMainImage(id); }
};

class HostBackground : public DGAbstractBackgroundDrawer
{
public:
    explicit HostBackground(DGVisualComponent* owner) : DGAbstractBackgroundDrawer(owner) {}
    HRESULT DrawImpl(SURFACEHANDLE) override
    {
        drawn.push_back("background " + std::to_string(m_color));
        return HR_OK;
    }
    int GetMainColor() override { return m_color; }
    void SetMainColor(int color) override
    {
        m_color = color;
        DGAbstractBackgroundDrawer::SetMainColor(color);
    }
    void SetMainImage(int id) override { DGAbstractBackgroundDrawer::SetMainImage(id); }
    int m_color = 0;
};

class HostBorder : public DGAbstractBorderDrawer
{
public:
    explicit HostBorder(DGVisualComponent* owner) : DGAbstractBorderDrawer(owner) {}
    HRESULT DrawImpl(SURFACEHANDLE) override
    {
        drawn.push_back("border");
        return HR_OK;
    }
    void SetMainImage(int id) override { DGAbstractBorderDrawer::SetMainImage(id); }
};

// Draws nothing but the button's current text into the record.
class HostTextDrawer : public DGAbstractTextDrawer
{
public:
    HostTextDrawer(DGAbstractTextButton* button, int state) : DGAbstractTextDrawer(button)
    {
        m_pButton = button;
        m_ppText = GetTextButtonPointerToText(button, state);
    }
    HRESULT DrawImpl(SURFACEHANDLE) override
    {
        drawn.push_back(std::string("text ") + (*m_ppText != nullptr ? *m_ppText : "(none)"));
        return HR_OK;
    }
    void SetMainImage(int id) override { DGAbstractTextDrawer::SetMainImage(id); }
    void SetSecondaryColor(int) override {}
    void SetFontSize(int size) override { m_size = size; }
    void SetTextStyle(int) override {}
    void SetFontStyle(ENUM_FONT_STYLE) override {}
    void SetFontID(ENUM_FONT) override {}
    int GetFontSize() override { return m_size; }
    int GetTextStyle() override { return 0; }
    ENUM_FONT_STYLE GetFontStyle() override { return ENUM_FONT_STYLE(2); }
    ENUM_FONT GetFontID() override { return ENUM_FONT(0); }
    int m_size = 0;
};

class HostButton : public DGAbstractTextButton
{
public:
    HostButton(int x, int y) : DGAbstractTextButton(x, y, 100, 40, 0, true)
    {
        AddBackgroundDrawer(0, new HostBackground(this));
        AddBorderDrawer(0, new HostBorder(this));
        AddTextDrawer(0, new HostTextDrawer(this, 0));
        m_pDrawerManager->AddDrawer(0, DGDrawerManager::DRAWER_BACKGROUND,
                                    reinterpret_cast<DGAbstractDrawer**>(&m_pBackgroundDrawer[0]));
        m_pDrawerManager->AddDrawer(0, DGDrawerManager::DRAWER_BORDER,
                                    reinterpret_cast<DGAbstractDrawer**>(&m_pBorderDrawer[0]));
        m_pDrawerManager->AddDrawer(0, DGDrawerManager::DRAWER_TEXT,
                                    reinterpret_cast<DGAbstractDrawer**>(&m_pTextDrawer[0]));
    }
    ~HostButton() override {}
};

class HostControl : public DGFocusControl
{
public:
    HostControl()
    {
        DGAbstractDrawer* d = new HostDrawer(this);
        m_pDrawerManager->AddDrawer(0, DGDrawerManager::DRAWER_TEXT, &d);
    }
    HRESULT DrawImpl(void* surface) override { return m_pDrawerManager->Draw(surface, m_status); }
    int IsVisible() override { return 1; }
};

class HostControlFactory : public DGAbstractFocusControlFactory
{
public:
    DGFocusControl* Create(void*, int menuX, int menuY, void* param) override
    {
        if (param == nullptr)
            return new HostControl();
        HostButton* b = new HostButton(menuX, menuY);
        b->SetText(0, static_cast<char*>(param));
        return b;
    }
};

class HostMenuFactory : public DGAbstractContainerMenuFactory
{
public:
    DGContainerMenu* Create(void* surface, void*, DGContainerMenu* parent) override
    {
        return new DGContainerMenu(surface, 0, 0, 10, 10, 0, 0, nullptr, nullptr, parent);
    }
};

TEST(HostClasses, EveryAbstractPublicClassHasAHostClassHere)
{
    int abstract = 0;
    for (const PublicClass& c : kPublicClasses) {
        if (!c.abstract)
            continue;
        ++abstract;
        EXPECT_EQ(kDerived.count(c.name), 1u) << c.name << " (" << c.header << ")";
    }
    EXPECT_EQ(abstract, int(kDerived.size()));
}

TEST(HostClasses, TheLibraryMakesDrawsAndCastsThem)
{
    drawn.clear();
    HostControlFactory controls;
    HostMenuFactory menus;
    char text[] = "host";
    WND_DATA rows[2] = {{&controls, text, &menus, nullptr}, {&controls, nullptr, nullptr, nullptr}};
    char surface[16] = {};
    {
        DGContainerMenu menu(surface, 5, 6, 300, 200, 0, 2, nullptr, rows, nullptr);
        DGFocusControl* first = menu.GetContainedControlAt(0);
        HostButton* button = dynamic_cast<HostButton*>(first);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->m_x, 5);
        EXPECT_STREQ(button->GetTextString(0), "host");
        ASSERT_NE(dynamic_cast<HostControl*>(menu.GetContainedControlAt(1)), nullptr);
        DGContainerMenu* child = menu.GetChildMenuAt(0);
        ASSERT_NE(child, nullptr);

        // The library's colour setter reaches the host's drawer.
        button->SetButtonColor(0, 77);
        DGAbstractDrawer* textDrawer = button->m_pTextDrawer[0];
        EXPECT_NE(dynamic_cast<DGAbstractTextDrawer*>(textDrawer), nullptr);
        EXPECT_EQ(dynamic_cast<DGAbstractBackgroundDrawer*>(textDrawer), nullptr);
        EXPECT_EQ(typeid(*textDrawer), typeid(HostTextDrawer));
        button->SetText(0, const_cast<char*>("host"), 24);
        EXPECT_EQ(button->m_pTextDrawer[0]->GetFontSize(), 24);

        menu.Draw(surface);
        const std::vector<std::string> expected = {"background 77", "border", "text host",
                                                   "drawer"};
        EXPECT_EQ(drawn, expected);
    }
}

} // namespace
