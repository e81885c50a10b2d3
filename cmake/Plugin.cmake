# The plug-in: one JUCE plug-in target whose shared-code library (Orvane) the
# VST3 wrapper, the processor tests and the editor tests all link.

include(${PROJECT_SOURCE_DIR}/resources/presets/presets.cmake)

juce_add_binary_data(OrvaneBinaryData
  HEADER_NAME BinaryData.h
  NAMESPACE BinaryData
  SOURCES
    ${PROJECT_SOURCE_DIR}/resources/banks/hf_22938_bank.json
    ${PROJECT_SOURCE_DIR}/resources/banks/hf_22937_bank.json
    ${ORVANE_PRESET_FILES})

juce_add_plugin(Orvane
  PRODUCT_NAME "Orvane"
  COMPANY_NAME "Fenwip Instruments"
  VERSION 0.1.0
  PLUGIN_MANUFACTURER_CODE Fenw
  PLUGIN_CODE Orvn
  FORMATS VST3
  IS_SYNTH TRUE
  NEEDS_MIDI_INPUT TRUE
  NEEDS_MIDI_OUTPUT FALSE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS TRUE
  VST3_CATEGORIES Instrument Synth
  COPY_PLUGIN_AFTER_BUILD FALSE)

include(${PROJECT_SOURCE_DIR}/source/processor/sources.cmake)
include(${PROJECT_SOURCE_DIR}/source/editor/sources.cmake)
target_sources(Orvane PRIVATE ${ORVANE_PROCESSOR_SOURCES} ${ORVANE_EDITOR_SOURCES})
target_include_directories(Orvane PUBLIC
  ${PROJECT_SOURCE_DIR}/source
  ${PROJECT_SOURCE_DIR}/source/processor
  ${PROJECT_SOURCE_DIR}/source/editor)

target_compile_definitions(Orvane PUBLIC
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_MODAL_LOOPS_PERMITTED=1)

target_link_libraries(Orvane
  PRIVATE
    OrvaneBinaryData
    ${ORVANE_EDITOR_LIBS}
    juce::juce_audio_utils
    juce::juce_audio_processors
    juce::juce_dsp
    juce::juce_gui_extra
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags
  PUBLIC
    fenwip_engine)

# The framework's modules are compiled once, into Orvane. Code that links
# Orvane (tests, tools) sees the same headers and settings without compiling
# the modules a second time.
target_include_directories(Orvane INTERFACE $<TARGET_PROPERTY:Orvane,INCLUDE_DIRECTORIES>)
target_compile_definitions(Orvane INTERFACE $<TARGET_PROPERTY:Orvane,COMPILE_DEFINITIONS>)

# The bundle lands in the build tree; scripts/demo.sh copies it to ~/.vst3.
set(ORVANE_VST3_BUNDLE "${CMAKE_BINARY_DIR}/Orvane_artefacts/$<CONFIG>/VST3/Orvane.vst3" CACHE INTERNAL "")
