# Tests of the anatomical block path: physiology mode through the processor's
# parameters, MIDI timing, output stage, guard, transport and allocation.
orvane_test(processor_anatomical_tests
  SOURCES
    anatomical/AnatomicalPathTest.cpp
    anatomical/AllocationTest.cpp
    anatomical/AnatomicalOutputTest.cpp
    anatomical/ProcessorPhysiologyTest.cpp
    anatomical/VoiceParamReaderTest.cpp
    anatomical/PerformArticulationTest.cpp
    anatomical/PerformPathTest.cpp
    anatomical/SustainPedalTest.cpp
  LIBS Orvane orvane_heap_watch orvane_lock_watch)
