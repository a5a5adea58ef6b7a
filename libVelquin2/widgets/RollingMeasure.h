// The marquee's measuring: whether a state's text scrolls (it is wider than
// the text rectangle and the state's roll switch is on) and the text style
// that goes with it (scrolling text is cut at the edge; a still text too
// long for the box ends in "...").
#pragma once

class FontRenderer;

// The state's rolling value: 0 when every character of text fits width at
// fontSize (or there is no renderer or text), else rollSwitch. Sets the
// renderer's height to fontSize.
int DGRollingMeasure(FontRenderer* font, const char* text, char charset, int width, int fontSize,
                     int rollSwitch);

// The text style for a state that scrolls or not: a scrolling text loses
// both ellipsis bits; a still one without either gets the end ellipsis.
int DGRollingTextStyle(int style, bool scrolls);

// Scrolling text is drawn left-aligned: the style without centring or
// right alignment.
int DGRollingDrawStyle(int style);
