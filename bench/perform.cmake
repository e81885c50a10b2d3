# Cost of perform mode's control side: sixteen gesture engines and their map
# lookups per control period (engine only).
add_executable(bench_perform perform/GestureBenchmark.cpp)
target_link_libraries(bench_perform PRIVATE fenwip_perform benchmark::benchmark)
target_compile_options(bench_perform PRIVATE ${FENWIP_WARNINGS})
