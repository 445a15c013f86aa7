# cmake -DDOTSMITH=... -DIMAGE=... -P run_dotsmith.cmake
# Dotsmith prints nothing on success and one failure line otherwise.
execute_process(COMMAND ${DOTSMITH} ${IMAGE} OUTPUT_VARIABLE printed RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT printed STREQUAL "")
  message(FATAL_ERROR "Dotsmith ${IMAGE} failed (status ${status}): ${printed}")
endif()
