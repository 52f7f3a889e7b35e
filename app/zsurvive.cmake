add_executable(zsurvive ${CMAKE_CURRENT_SOURCE_DIR}/zsurvive_main.cpp)
target_compile_options(zsurvive PRIVATE ${ZS_WARNINGS})
target_link_libraries(zsurvive PRIVATE zs_engine_core)
