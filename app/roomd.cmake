add_executable(zs-roomd ${CMAKE_CURRENT_SOURCE_DIR}/roomd_main.cpp)
target_compile_options(zs-roomd PRIVATE ${ZS_WARNINGS})
target_link_libraries(zs-roomd PRIVATE zs_roomd)
