// Test stand-in of the settings interface for other areas' tests. Every
// operation answers zero, except the four values the text, widget and keyboard
// layers read, which the test sets: OSD language, text encoding, TV system
// and screen dimension.
#pragma once

#include "SetupClassNullOps.h"

class SetupClassFake : public SetupClassNullOps<SetupClass>
{
public:
    SetupClassFake();
    // Puts back the previous SetupClass::m_ptr when this object was installed.
    ~SetupClassFake() override;

    // Makes this object SetupClass::m_ptr (until destruction or Uninstall).
    void Install();
    void Uninstall();

    // The values the stand-in answers; the interface's own setters write them too.
    osd_language osdLanguage = osd_language(0);
    text_encoding textEncoding = text_encoding(0);
    video_system tvSystem = video_system(0);
    // When set, GetDimension answers it for every TV system; otherwise the
    // interface's own table answers.
    void SetDimension(int x, int y, int w, int h);
    void ClearDimension() { m_hasDimension = false; }

    osd_language GetOsdLanguage() override { return osdLanguage; }
    int SetOsdLanguage(osd_language v) override
    {
        osdLanguage = v;
        return 0;
    }
    text_encoding GetTextSubtitleEncoding() override { return textEncoding; }
    int SetTextSubtitleEncoding(text_encoding v) override
    {
        textEncoding = v;
        return 0;
    }
    video_system GetTvSystem() override { return tvSystem; }
    int SetTvSystem(video_system v) override
    {
        tvSystem = v;
        return 0;
    }
    _rectangle_dimension GetDimension(video_system system) override;

private:
    bool m_hasDimension = false;
    _rectangle_dimension m_dimension{0, 0, 0, 0};
    bool m_installed = false;
    SetupClass* m_previous = nullptr;
};
