// Test stand-in of the settings interface for other areas' tests.
#include "SetupClassFake.h"

SetupClassFake::SetupClassFake() {}

SetupClassFake::~SetupClassFake()
{
    Uninstall();
}

void SetupClassFake::Install()
{
    if (!m_installed) {
        m_previous = SetupClass::m_ptr;
        m_installed = true;
    }
    SetupClass::m_ptr = this;
}

void SetupClassFake::Uninstall()
{
    if (m_installed && SetupClass::m_ptr == this)
        SetupClass::m_ptr = m_previous;
    m_installed = false;
}

void SetupClassFake::SetDimension(int x, int y, int w, int h)
{
    m_dimension = _rectangle_dimension{x, y, w, h};
    m_hasDimension = true;
}

_rectangle_dimension SetupClassFake::GetDimension(video_system system)
{
    return m_hasDimension ? m_dimension : SetupClass::GetDimension(system);
}
