# Tests of perform mode's engine pieces: archetypes and movement table, the
# gesture engine, the inverse pitch map and its committed atlas.
orvane_test(engine_perform_tests
  SOURCES
    perform/ArchetypesTest.cpp
    perform/MovementTableTest.cpp
    perform/ArchetypeWeightsTest.cpp
    perform/ScaleSnapTest.cpp
    perform/GestureEngineTest.cpp
    perform/GestureGoldenTest.cpp
    perform/InverseMapTest.cpp
    perform/AtlasTest.cpp
  LIBS fenwip_perform fenwip_voice)

# Replaces the global allocation functions to count heap use on the audio path.
orvane_test(engine_perform_alloc_tests
  SOURCES
    whistle/alloc/CountingAllocator.cpp
    perform/PerformAllocationTest.cpp
  LIBS fenwip_perform)

# The atlas generator's own tests, and the committed atlas against what it
# writes now (engine-only tool, no JUCE).
if(TARGET atlasgen_lib)
  orvane_test(atlasgen_tests SOURCES perform/tools/AtlasgenTest.cpp LIBS atlasgen_lib)
endif()
if(TARGET atlasgen)
  add_test(NAME atlas_tables_regenerate
    COMMAND ${CMAKE_COMMAND}
      -DATLASGEN=$<TARGET_FILE:atlasgen>
      -DOUT=${CMAKE_CURRENT_BINARY_DIR}/regenerated_atlas/Atlas.cpp
      -DREF=${PROJECT_SOURCE_DIR}/source/engine/generated/Atlas.cpp
      -P ${CMAKE_CURRENT_SOURCE_DIR}/perform/RegenerateAtlas.cmake)
  set_tests_properties(atlas_tables_regenerate PROPERTIES TIMEOUT 300)
endif()
