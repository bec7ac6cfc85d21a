# The function popups, the warning dialog, the owner-drawn menus and the virtual mouse
# window: tests/ui/popups/*_test.cpp in one program, plus popup_screens, which saves a picture
# of each widget drawn with the shipped skin (run it under xvfb-run to look at them).
if(TARGET korui AND TARGET kordemo)
  set(popups_dir ${CMAKE_CURRENT_LIST_DIR}/popups)
  file(GLOB popups_tests CONFIGURE_DEPENDS ${popups_dir}/*_test.cpp)
  add_executable(test_popups ${popups_tests} ${popups_dir}/main.cpp)
  target_link_libraries(test_popups PRIVATE korui kordemo korlinux Qt6::Widgets Qt6::Test
                        GTest::gtest GTest::gmock)
  target_include_directories(test_popups PRIVATE ${CMAKE_SOURCE_DIR}/tests ${popups_dir})
  target_compile_definitions(test_popups PRIVATE
    KOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KOR_OUT_DIR="${KOR_OUT_DIR}"
    KOR_SKINGEN="$<TARGET_FILE:skingen>")
  add_dependencies(test_popups skingen)
  gtest_discover_tests(test_popups DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

  add_executable(popup_screens ${popups_dir}/popup_screens.cpp)
  target_link_libraries(popup_screens PRIVATE korui kordemo korlinux Qt6::Widgets)
  target_include_directories(popup_screens PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(popup_screens PRIVATE KOR_OUT_DIR="${KOR_OUT_DIR}")
endif()
