# Signing the shipped exe (optional). A deployer names a PKCS#12 file with the
# code-signing certificate and its key, and a file holding its password:
#   cmake --preset default -DRR_SIGN_PKCS12=/secure/signer.p12 -DRR_SIGN_PASSWORD_FILE=/secure/signer.pass
# The build then signs dist/RestartRealname.exe right after linking it.
# Without them the exe is not signed.
set(RR_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file with the code-signing certificate and key (empty: no signature)")
set(RR_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the PKCS#12 file's password")
set(RR_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamping server for the signature (optional)")

if(RR_SIGN_PKCS12 OR RR_SIGN_PASSWORD_FILE)
  foreach(var RR_SIGN_PKCS12 RR_SIGN_PASSWORD_FILE)
    if(NOT EXISTS "${${var}}" OR IS_DIRECTORY "${${var}}")
      message(FATAL_ERROR "Signing the exe needs RR_SIGN_PKCS12 and RR_SIGN_PASSWORD_FILE; ${var} names no file: '${${var}}'")
    endif()
  endforeach()
endif()

# rr_sign_exe(<target> <pkcs12> <password file> <timestamp url or "">)
# Signs the target's exe after every link. A changed certificate, password
# file or signing script links the exe again, and so signs it again.
function(rr_sign_exe target pkcs12 password_file timestamp_url)
  find_program(RR_OSSLSIGNCODE osslsigncode REQUIRED)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${target}> -DPKCS12=${pkcs12}
            -DPASSWORD_FILE=${password_file} -DTIMESTAMP_URL=${timestamp_url}
            -DOSSLSIGNCODE=${RR_OSSLSIGNCODE} -P ${PROJECT_SOURCE_DIR}/cmake/sign_exe.cmake
    COMMENT "Signing ${target}"
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               ${pkcs12} ${password_file} ${PROJECT_SOURCE_DIR}/cmake/sign_exe.cmake)
endfunction()
