# What the plate's paints cost against the page without its figures, in one run.
add_executable(editor_bench ${CMAKE_CURRENT_LIST_DIR}/editor/PaintBench.cpp)
target_link_libraries(editor_bench PRIVATE Orvane)
