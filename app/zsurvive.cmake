# zsurvive: the game. The loop is zs_engine_app; game folders join as modules listed in
# zsurvive_main.cpp (link their library here). The windowed platform comes in when the platform
# library provides it; the headless path never needs SDL.
add_executable(zsurvive ${CMAKE_CURRENT_LIST_DIR}/zsurvive_main.cpp)
target_compile_options(zsurvive PRIVATE ${ZS_WARNINGS})
target_include_directories(zsurvive PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(zsurvive PRIVATE zs_engine_app zs_engine_prefs)
if(TARGET zs_engine_platform AND EXISTS ${CMAKE_SOURCE_DIR}/engine/platform/WindowedPlatform.h)
  target_link_libraries(zsurvive PRIVATE zs_engine_platform)
  target_compile_definitions(zsurvive PRIVATE ZS_HAVE_WINDOWED_PLATFORM=1)
endif()
if(TARGET zs_content)
  target_link_libraries(zsurvive PRIVATE zs_content)
  target_compile_definitions(zsurvive PRIVATE ZS_HAVE_CONTENT=1)
endif()
# The level session (room client, direct launch, menu scene) joins after the content module.
if(TARGET zs_session AND TARGET zs_player)
  target_link_libraries(zsurvive PRIVATE zs_session)
  target_compile_definitions(zsurvive PRIVATE ZS_HAVE_SESSION=1)
endif()
