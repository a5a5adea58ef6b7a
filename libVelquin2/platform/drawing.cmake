# Drawing over DirectFB, image files, coordinate scaling.

# Scale and GetIntersectRect: also built into flashpane, which links this
# area alone.
velquin_area(vq_scale IN_LIBRARY
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Scale.cpp)
# DG_PixelConvert: one implementation for both drawing layers.
velquin_area(vq_pixelconvert IN_LIBRARY
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PixelConvert.cpp)

velquin_requires(PkgConfig::DIRECTFB PkgConfig::LIBPNG)
velquin_area(vq_drawing IN_LIBRARY
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DirectGraphicsOnBoard3.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DirectGraphicsOnBoard3_blit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DirectGraphicsOnBoard3_inert.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BackgroundSurface.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawBitmap2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawBitmap2_pngdecode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawBitmap2_pngdraw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawBitmap2_pngstream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawBitmap2_entry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawBitmap2_cache.cpp
  LIBS PkgConfig::DIRECTFB PkgConfig::LIBPNG vq_host_services Threads::Threads)

# libFuzzer sees the readers' branches only when they are instrumented.
if(VELQUIN_FUZZ)
  target_compile_options(vq_drawing PRIVATE -fsanitize=fuzzer-no-link)
endif()
