# Real-time factor of the whistle path (engine only): syllable engine, room,
# latency delay, master gain and clipper, on the factory banks.
add_executable(bench_whistle whistle/WhistleBenchmark.cpp)
target_link_libraries(bench_whistle PRIVATE fenwip_whistle fenwip_bank benchmark::benchmark)
target_compile_options(bench_whistle PRIVATE ${FENWIP_WARNINGS})
target_compile_definitions(bench_whistle PRIVATE
  ORVANE_BANK_DIR="${PROJECT_SOURCE_DIR}/resources/banks")
