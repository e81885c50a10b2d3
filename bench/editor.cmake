# One full paint of the plate page at the default 1440 x 960 window.
add_executable(editor_bench ${CMAKE_CURRENT_LIST_DIR}/editor/PaintBench.cpp)
target_link_libraries(editor_bench PRIVATE Orvane benchmark::benchmark)
