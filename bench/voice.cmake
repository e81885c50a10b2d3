# Real-time factor of one physical-model voice (engine only).
add_executable(bench_voice voice/VoiceBenchmark.cpp)
target_link_libraries(bench_voice PRIVATE fenwip_voice benchmark::benchmark)
target_compile_options(bench_voice PRIVATE ${FENWIP_WARNINGS})
