# The function popups, the warning dialog and the owner-drawn menus, with the menu
# definitions built into the library (they are part of the program, not user data).
target_sources(korui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MenuModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PopupLogic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PopupPainting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CMenuDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CSubMenuDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WarningDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CKorMenu.cpp)
qt_add_resources(korui kor_menus
  PREFIX /menus
  BASE ${CMAKE_SOURCE_DIR}/resources/menus
  FILES ${CMAKE_SOURCE_DIR}/resources/menus/menus.rc)
