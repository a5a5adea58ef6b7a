// INTERIM, for this branch only: the settings interface is generated
// elsewhere. This stands in for it with the one type the character-set
// helpers use; the generated SetupClass.h replaces this folder.
#ifndef VELQUIN_INTERIM_SETUPCLASS_H
#define VELQUIN_INTERIM_SETUPCLASS_H

// The settings store's subtitle encoding (GetTextSubtitleEncoding).
enum text_encoding { TEXT_ENCODING_INTERIM_LAST = 0x7FFFFFFF, TEXT_ENCODING_INTERIM_FIRST = -0x7FFFFFFF };

// The on-screen-display language (ResourceMgr::GetFontRenderer's argument).
enum osd_language { OSD_LANGUAGE_INTERIM_LAST = 0x7FFFFFFF, OSD_LANGUAGE_INTERIM_FIRST = -0x7FFFFFFF };

#endif
