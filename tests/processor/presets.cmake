# The preset reader alone, without the framework, with its fuzz test.
orvane_test(preset_reader_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/presets/PresetReaderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presets/PresetReaderFuzzTest.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/PresetReader.cpp
  LIBS nlohmann_json::nlohmann_json orvane_fuzz_support)
target_include_directories(preset_reader_tests PRIVATE ${PROJECT_SOURCE_DIR}/source/processor)
target_compile_definitions(preset_reader_tests PRIVATE
  ORVANE_PRESETS_DIR="${PROJECT_SOURCE_DIR}/resources/presets")

# The preset manager and the embedded presets, on the plug-in's shared code.
orvane_test(processor_presets_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/presets/PresetManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presets/FactoryPresetsTest.cpp
  LIBS Orvane OrvaneBinaryData)
