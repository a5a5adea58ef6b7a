// The glyph engine's virtual table is the host's ABI: its slots come in a
// fixed order. Read from the Itanium C++ ABI's pointers to virtual members.
#include <gtest/gtest.h>
#include <string.h>

#include "freetypeRenderer.h"

namespace
{

// Slot index of a virtual member function from its member pointer: the
// pointer word holds 1 + the byte offset in the table (ARM and MIPS: the
// offset, with the virtual flag in the adjustment word instead).
template <typename F> long Slot(F member)
{
    struct Representation {
        ptrdiff_t ptr;
        ptrdiff_t adj;
    } rep;
    static_assert(sizeof(member) == sizeof(rep), "Itanium member pointer");
    memcpy(&rep, &member, sizeof rep);
#if defined(__arm__) || defined(__aarch64__) || defined(__mips__)
    return rep.ptr / static_cast<long>(sizeof(void*));
#else
    return (rep.ptr - 1) / static_cast<long>(sizeof(void*));
#endif
}

TEST(EngineAbi, VirtualTableSlotsComeInTheirOrder)
{
    // Slots 0 and 1 are the complete and deleting destructors.
    const long slots[] = {
        Slot(&RenderEngine::ChangeHeight),
        Slot(&RenderEngine::SetPAR),
        Slot(&RenderEngine::GlyphStringPostProcessing),
        Slot(&RenderEngine::getStringAdvanceX),
        Slot(&RenderEngine::getCharAdvanceX),
        Slot(&RenderEngine::getGlyph),
        Slot(&RenderEngine::getGlyphString),
        Slot(&RenderEngine::releaseGlyph),
        Slot(&RenderEngine::setItalic),
        Slot(&RenderEngine::BidiReOrder),
        Slot(&RenderEngine::getGlyphID),
        Slot(&RenderEngine::getLigatureWidth),
        Slot(&RenderEngine::setLanguage),
        Slot(&RenderEngine::getEngineType),
        Slot(&RenderEngine::GetLineHeight),
    };
    for (size_t i = 0; i < sizeof slots / sizeof slots[0]; ++i)
        EXPECT_EQ(static_cast<long>(i) + 2, slots[i]) << "operation " << i;
    // The implementation adds no slot before the base's.
    EXPECT_EQ(Slot(&RenderEngine::getGlyph), Slot(&FreetypeRenderer::getGlyph));
    EXPECT_EQ(Slot(&RenderEngine::getGlyphID), Slot(&FreetypeRenderer::getGlyphID));
}

} // namespace
