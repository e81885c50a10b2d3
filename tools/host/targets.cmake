# orvane_hosting: JUCE's VST3 hosting plus our loading, rendering and state
# helpers, compiled once. The tool and the host tests link only this library,
# so the JUCE module sources are not compiled into them a second time.
set(ORVANE_HOST_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(orvane_hosting STATIC
  ${ORVANE_HOST_DIR}/BusArrangements.cpp
  ${ORVANE_HOST_DIR}/CommandLine.cpp
  ${ORVANE_HOST_DIR}/MidiPhrase.cpp
  ${ORVANE_HOST_DIR}/ParameterIds.cpp
  ${ORVANE_HOST_DIR}/PluginLoader.cpp
  ${ORVANE_HOST_DIR}/ProgramList.cpp
  ${ORVANE_HOST_DIR}/Renderer.cpp
  ${ORVANE_HOST_DIR}/StateEnvelope.cpp
  ${ORVANE_HOST_DIR}/WavFile.cpp)

target_compile_definitions(orvane_hosting PUBLIC
  JUCE_PLUGINHOST_VST3=1
  JUCE_PLUGINHOST_VST=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_STANDALONE_APPLICATION=1
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_USE_MP3AUDIOFORMAT=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0)

target_link_libraries(orvane_hosting
  PRIVATE
    juce::juce_audio_processors
    juce::juce_audio_formats
  PUBLIC
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

# JUCE's own targets get the system image libraries from juce_add_*; a plain
# library has to pass them on itself.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
  target_link_libraries(orvane_hosting PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

# Consumers see the JUCE headers and settings, not the module sources.
target_include_directories(orvane_hosting INTERFACE
  ${ORVANE_HOST_DIR}/..
  $<TARGET_PROPERTY:orvane_hosting,INCLUDE_DIRECTORIES>)
target_compile_definitions(orvane_hosting INTERFACE
  $<TARGET_PROPERTY:orvane_hosting,COMPILE_DEFINITIONS>)

juce_add_console_app(orvane_host PRODUCT_NAME "orvane_host")
target_sources(orvane_host PRIVATE
  ${ORVANE_HOST_DIR}/Commands.cpp
  ${ORVANE_HOST_DIR}/main.cpp)
target_link_libraries(orvane_host PRIVATE orvane_hosting)
# One predictable place for the README's demo command.
set_target_properties(orvane_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
