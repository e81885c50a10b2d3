# The command-line VST3 host and the hosting library its tests share. Both need
# JUCE, which the top level finds before the tools.
include(${CMAKE_CURRENT_LIST_DIR}/host/targets.cmake)
