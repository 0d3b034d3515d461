# Signs an exe in place with an Authenticode SHA-256 signature:
#   cmake -DEXE=<exe> -DPKCS12=<file.p12> -DPASSWORD_FILE=<file> -DOSSLSIGNCODE=<program>
#         [-DTIMESTAMP_URL=<url>] -P sign_exe.cmake
# osslsigncode writes the signed copy next to the exe, which is renamed over
# the exe only once complete: a failed or interrupted signing leaves no
# half-written exe. A signature already on the exe is replaced, not nested.
foreach(var EXE PKCS12 PASSWORD_FILE OSSLSIGNCODE)
  if(NOT ${var})
    message(FATAL_ERROR "sign_exe.cmake: ${var} is not set")
  endif()
endforeach()

set(timestamp "")
if(TIMESTAMP_URL)
  set(timestamp -ts "${TIMESTAMP_URL}")  # an RFC 3161 time-stamping server
endif()

set(signed "${EXE}.signing")
file(REMOVE "${signed}")
# -readpass: the password never appears on a command line.
execute_process(
  COMMAND "${OSSLSIGNCODE}" sign -pkcs12 "${PKCS12}" -readpass "${PASSWORD_FILE}" -h sha256
          ${timestamp} -in "${EXE}" -out "${signed}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  file(REMOVE "${signed}")
  message(FATAL_ERROR "osslsigncode could not sign ${EXE}:\n${output}")
endif()
file(CHMOD "${signed}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(RENAME "${signed}" "${EXE}")
