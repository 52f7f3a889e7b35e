# cmake -DBUILD_DIR=... -DTARGET=... -DHEADER=... -DEXPECT=builds|fails -P BuildProbe.cmake
# Builds one layering probe. "fails" passes only when the compiler stops because HEADER cannot
# be found (any other failure is a broken probe, not proof of the layering).
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(EXPECT STREQUAL "builds")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} is public but a game folder cannot include it:\n${out}")
  endif()
  message(STATUS "${HEADER}: included from a game folder, as a public header may be")
  return()
endif()
if(rc EQUAL 0)
  message(FATAL_ERROR "${HEADER} is private to its library, yet a game folder compiled with it")
endif()
string(REPLACE "." "\\." header_re "${HEADER}")
if(NOT out MATCHES "${header_re}: No such file or directory")
  message(FATAL_ERROR "The probe for ${HEADER} failed for another reason:\n${out}")
endif()
message(STATUS "${HEADER}: hidden from game folders")
