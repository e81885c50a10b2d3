# The processor's whistle path on the plug-in's shared code and the factory banks.
orvane_test(processor_whistle_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/whistle/WhistlePathTest.cpp
  LIBS Orvane OrvaneBinaryData)
target_include_directories(processor_whistle_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/whistle)

# Counts heap use while processing through the shared heap watch.
orvane_test(processor_whistle_alloc_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/whistle/WhistleAllocationTest.cpp
  LIBS Orvane OrvaneBinaryData orvane_heap_watch)
target_include_directories(processor_whistle_alloc_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/whistle)
