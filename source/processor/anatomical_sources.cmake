# Processor units of the anatomical block path beside AnatomicalPath.cpp.
set(ORVANE_ANATOMICAL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VoiceParamReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PerformParamReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VoiceAllocator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnatomicalPerform.cpp)
