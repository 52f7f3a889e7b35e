# zsurvive: the game. The loop is zs_engine_app; game folders join as modules listed in
# zsurvive_main.cpp (link their library here). The headless path never opens SDL, but the
# windowed platform is always linked in.
zs_program(zsurvive ${CMAKE_CURRENT_LIST_DIR}/zsurvive_main.cpp
  LIBS zs_engine_app zs_engine_prefs zs_engine_platform zs_content zs_session zs_account)
install(TARGETS zsurvive RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
