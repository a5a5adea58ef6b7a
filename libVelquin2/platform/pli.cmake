# OS abstraction (module Threads): its own area, also built into flashpane.
velquin_area(vq_osal IN_LIBRARY
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Threads.cpp
  INCLUDE ${CMAKE_CURRENT_LIST_DIR}
  LIBS Threads::Threads)

# Platform layer over the platform driver (module PLI). The host program's
# copy engine (md_memcpy, md_checkfinish) stays undefined, as on the device.
velquin_area(vq_pli IN_LIBRARY
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PLI.cpp ${CMAKE_CURRENT_LIST_DIR}/PLIClock.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PLIDebug.cpp
  INCLUDE ${CMAKE_CURRENT_LIST_DIR}
  LIBS vq_osal vq_host_services Threads::Threads)
