# Resources made by the build itself land in ${TALVOR_GENERATED_RESOURCES},
# each listed in TALVOR_GENERATED_RESOURCE_FILES by the rule that makes it.
# version.properties: the build information the host logs at start-up.
string(TIMESTAMP TALVOR_BUILD_TIMESTAMP "%Y-%m-%d %H:%M:%S")
string(TIMESTAMP TALVOR_BUILD_NUMBER "%Y-%m-%dT%H:%M:%SZ" UTC)
set(TALVOR_ARTIFACT_ID "talvor-signer")
set(TALVOR_GROUP_ID "br.com.talvor")
configure_file(${CMAKE_SOURCE_DIR}/cmake/version.properties.in
               ${TALVOR_GENERATED_RESOURCES}/version.properties @ONLY)
set(TALVOR_GENERATED_RESOURCE_FILES ${TALVOR_GENERATED_RESOURCES}/version.properties)

# The QA bundle: the real CAs and then a test hierarchy made once per build
# folder, whose keys stay in that folder (owner-only). Tests issue under it
# through TALVOR_TEST_HIERARCHY_DIR. Its rules are in src/CMakeLists.txt,
# beside the embedding rule that depends on them.
set(TALVOR_TEST_HIERARCHY_DIR ${CMAKE_BINARY_DIR}/test-hierarchy)
set(TALVOR_TEST_HIERARCHY_SCRIPT ${CMAKE_SOURCE_DIR}/tests/fixtures/make-test-hierarchy.sh)
set(TALVOR_QA_BUNDLE ${TALVOR_GENERATED_RESOURCES}/digitalsignatures/cas/keystore/AllCAs-WITHQA.pem)
list(APPEND TALVOR_GENERATED_RESOURCE_FILES ${TALVOR_QA_BUNDLE})
