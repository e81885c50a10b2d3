include(${CMAKE_CURRENT_LIST_DIR}/whistle_sources.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/anatomical_sources.cmake OPTIONAL)
set(ORVANE_PROCESSOR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnatomicalPath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConstructionSteps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineSwitch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParamCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParameterLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlateFeed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PluginProcessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PresetReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Presets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SavedState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SwitchParameter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WhistlePath.cpp
  ${ORVANE_WHISTLE_SOURCES}
  ${ORVANE_ANATOMICAL_SOURCES})
