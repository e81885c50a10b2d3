# The command-line VST3 host and the hosting library its tests share. Both need
# JUCE, which the top level finds after the tools: defer until it has.
if(COMMAND juce_add_console_app)
  include(${CMAKE_CURRENT_LIST_DIR}/host/targets.cmake)
else()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
    CALL include ${CMAKE_CURRENT_LIST_DIR}/host/targets.cmake)
endif()
