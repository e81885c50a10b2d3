# The processor's whistle path on the plug-in's shared code and the factory banks.
orvane_test(processor_whistle_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/whistle/WhistlePathTest.cpp
  LIBS Orvane OrvaneBinaryData)
target_include_directories(processor_whistle_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/whistle)

# Replaces the global allocation functions to count heap use while processing.
orvane_test(processor_whistle_alloc_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/whistle/WhistleAllocationTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/engine/whistle/alloc/CountingAllocator.cpp
  LIBS Orvane OrvaneBinaryData)
target_include_directories(processor_whistle_alloc_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/whistle)
