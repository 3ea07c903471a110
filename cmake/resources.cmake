# Copies the authored Resources tree into the run folder, with the certificate authorities the
# developer bridge trusts for "wss" addresses ("Resources/cacert.pem", from the system's bundle).
set(OV_CA_BUNDLE /etc/ssl/certs/ca-certificates.crt CACHE FILEPATH
    "Certificate authorities copied to Resources/cacert.pem")
file(GLOB_RECURSE ov_resource_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*)
add_custom_target(ov_resources ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OV_RUN_DIR}/Resources
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources ${OV_RUN_DIR}/Resources
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OV_CA_BUNDLE} ${OV_RUN_DIR}/Resources/cacert.pem
  DEPENDS ${ov_resource_files}
  COMMENT "Preparing the run folder's Resources tree"
  VERBATIM)
