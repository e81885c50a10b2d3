orvane_test(engine_core_tests SOURCES core/ParamTableTest.cpp core/OutputStageTest.cpp LIBS fenwip_core)
