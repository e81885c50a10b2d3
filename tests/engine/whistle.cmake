# Tests of the whistle component: playing mode, syllable engine, and the
# anatomy/room binary from its own fragment.
include(whistle_ar.cmake)
orvane_test(engine_whistle_tests
  SOURCES
    whistle/control/PitchAndVariationTest.cpp
    whistle/control/ModeABTest.cpp
    whistle/control/SyllableEngineTest.cpp
    whistle/control/ShapedReferenceTest.cpp
    whistle/control/PartialLimitTest.cpp
    whistle/path/MidiDecodeTest.cpp
    whistle/path/WhistleOutputStageTest.cpp
    whistle/dsp/FastSineTest.cpp
  LIBS fenwip_whistle)
# Replaces the global allocation functions to count heap use on the audio path.
orvane_test(engine_whistle_alloc_tests
  SOURCES
    whistle/alloc/CountingAllocator.cpp
    whistle/alloc/EngineAllocationTest.cpp
  LIBS fenwip_whistle)
