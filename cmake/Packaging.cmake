# Install rules and the Debian package. `cmake --install` puts the tool in bin, its manual
# page in share/man/man1 and the licence and changelog in share/doc/netinv; `cpack -G DEB`
# wraps the same tree for /usr, with the page and the changelog compressed and the binary
# stripped as Debian keeps them.
include(GNUInstallDirs)

install(TARGETS netinv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${NETINV_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The licence, in the machine-readable form Debian keeps in every package's doc directory.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The changes of each version, in the format Debian's tools read (dpkg-parsechangelog).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME netinv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "netinv")
set(CPACK_PACKAGE_CONTACT "netinv maintainers <netinv@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "inventory of network interfaces, veth peers and routes")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped by cmake/StripBinaries.cmake, which also drops the sections CPack's strip keeps.
set(CPACK_STRIP_FILES OFF)
set(CPACK_NETINV_STRIP "${CMAKE_STRIP}")

set(CPACK_DEBIAN_PACKAGE_NAME netinv)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary on the Description line itself; this is the long text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "netinv prints the links of the network namespace it starts in with their
hardware addresses, MTUs, states and IPv4 addresses; for every veth, the
named namespace that holds its peer with that namespace's interfaces,
addresses and routes; and the IPv4 routes of the main table. Output is
coloured on a terminal and plain text otherwise.")
# Depends is computed from the binary, so it names exactly the libraries it links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The architecture of the machine that builds the package.
execute_process(COMMAND dpkg --print-architecture
                OUTPUT_VARIABLE NETINV_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE NETINV_DEB_ARCH_RESULT ERROR_QUIET)
if(NETINV_DEB_ARCH_RESULT EQUAL 0 AND NETINV_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${NETINV_DEB_ARCH})
endif()
# Two builds of one commit give the same bytes: every time stamp in the package is the
# commit's (SOURCE_DATE_EPOCH, read when cpack runs), and CPack writes the members sorted.
set(NETINV_SOURCE_DIR ${PROJECT_SOURCE_DIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/SourceDateEpoch.cmake.in
               ${PROJECT_BINARY_DIR}/SourceDateEpoch.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/SourceDateEpoch.cmake)
# After the install into the staging tree and before packing: the binary stripped, the
# manual page and the changelog compressed, and every directory 0755 whatever the umask.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripBinaries.cmake
                            ${PROJECT_SOURCE_DIR}/cmake/CompressDocs.cmake
                            ${PROJECT_SOURCE_DIR}/cmake/DirectoryModes.cmake)

include(CPack)
