# Resources made by the build itself land in ${TALVOR_GENERATED_RESOURCES}.
# version.properties: the build information the host logs at start-up.
string(TIMESTAMP TALVOR_BUILD_TIMESTAMP "%Y-%m-%d %H:%M:%S")
string(TIMESTAMP TALVOR_BUILD_NUMBER "%Y-%m-%dT%H:%M:%SZ" UTC)
set(TALVOR_ARTIFACT_ID "talvor-signer")
set(TALVOR_GROUP_ID "br.com.talvor")
configure_file(${CMAKE_SOURCE_DIR}/cmake/version.properties.in
               ${TALVOR_GENERATED_RESOURCES}/version.properties @ONLY)
