zs_program(zs-backend ${CMAKE_CURRENT_LIST_DIR}/backend_main.cpp LIBS zs_backend_server zs_engine_core)
install(TARGETS zs-backend RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT servers)
