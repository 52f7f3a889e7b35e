zs_program(zs-roomd ${CMAKE_CURRENT_LIST_DIR}/roomd_main.cpp LIBS zs_roomd)
install(TARGETS zs-roomd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT servers)
