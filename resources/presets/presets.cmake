# The factory presets, embedded into BinaryData in this order.
set(ORVANE_PRESET_FILES
  ${CMAKE_CURRENT_LIST_DIR}/01_finch.preset.json
  ${CMAKE_CURRENT_LIST_DIR}/02_finch_natural.preset.json
  ${CMAKE_CURRENT_LIST_DIR}/03_finch_on_the_note.preset.json
  ${CMAKE_CURRENT_LIST_DIR}/04_finch_follow.preset.json
  ${CMAKE_CURRENT_LIST_DIR}/05_finch_melody.preset.json
  ${CMAKE_CURRENT_LIST_DIR}/06_solo_bird.preset.json
  ${CMAKE_CURRENT_LIST_DIR}/07_small_flock.preset.json
  ${CMAKE_CURRENT_LIST_DIR}/08_sparse.preset.json
  ${CMAKE_CURRENT_LIST_DIR}/09_chatty.preset.json
  ${CMAKE_CURRENT_LIST_DIR}/10_big_bird.preset.json
  ${CMAKE_CURRENT_LIST_DIR}/11_dry.preset.json)
