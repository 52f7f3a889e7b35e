add_executable(zs-backend ${CMAKE_CURRENT_SOURCE_DIR}/backend_main.cpp)
target_compile_options(zs-backend PRIVATE ${ZS_WARNINGS})
target_link_libraries(zs-backend PRIVATE zs_backend_server zs_engine_core)
