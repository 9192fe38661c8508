# The local backup commands and the application folders; included by this folder's CMakeLists.txt.
add_library(crema_backups STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app_folders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_backups.cpp)
target_include_directories(crema_backups PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(crema_backups PUBLIC crema_common)

add_executable(crema_backups_test
  ${CMAKE_CURRENT_LIST_DIR}/local_backups_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_folders_test.cpp)
target_link_libraries(crema_backups_test crema_backups GTest::gtest_main)
gtest_discover_tests(crema_backups_test)
