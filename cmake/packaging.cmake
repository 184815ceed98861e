# The Debian package of the programs:
#
#   cmake --preset release && cmake --build build/release --target package
#
# writes build/release/datalogger_<version>_amd64.deb. Its version is the
# project's; its dependencies are read from the programs by dpkg-shlibdeps
# (package dpkg-dev). Everything it holds comes from the install rules, so
# `cmake --install` lays out the same files.

include(GNUInstallDirs)
find_program(DATALOGGER_GZIP gzip REQUIRED)

# `output`, the gzip of `source`, made at build time the way Debian wants
# its manual pages and changelogs: -9, and no name or time stamp in it, so
# that the same source gives the same bytes.
function(datalogger_gzip source output)
  get_filename_component(name ${output} NAME)
  string(MAKE_C_IDENTIFIER "gzip_${name}" target)
  add_custom_command(OUTPUT ${output}
    COMMAND ${DATALOGGER_GZIP} -9n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${name}")
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

# The hardening of Debian's own packages (dpkg-buildflags) in the optimised
# builds; the sanitizer and fuzz builds bring their own instrumentation.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
   AND NOT DATALOGGER_SANITIZE AND NOT DATALOGGER_BUILD_FUZZ)
  add_compile_options(-D_FORTIFY_SOURCE=2 -fstack-protector-strong)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# Installed programs find their libraries in the system folders.
set(CMAKE_SKIP_INSTALL_RPATH ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The Debian changelog, with the project's version and a date that
# SOURCE_DATE_EPOCH fixes for a reproducible package.
set(DATALOGGER_MAINTAINER "Data Logger maintainers <maintainers@users.noreply.c-seed-c9782796.example>")
string(TIMESTAMP DATALOGGER_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
datalogger_gzip(${PROJECT_BINARY_DIR}/debian/changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME datalogger)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${DATALOGGER_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the programs link (libnetcdf19 for the netCDF
# export, libsqlite3, libpq, Qt, ...).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's icon is an SVG; Qt draws it through the plugin of this package.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libqt6svg6)
# The chart library of `serve`'s pages, which the program serves from its
# Debian folder.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libjs-dygraphs)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis, then the long description; CPack indents it as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "manage a soil-measurement data logger and its TDR probes
Tools for the soil-measurement data logger and the TDR moisture probes on
its serial bus: search the bus, read and set the logger's clock, read its
state and configuration, download its recorded series into measurement
files, keep probe settings in configuration files, load new firmware
through the bootloader, and collect every station's records into one
archive on a schedule.

The package holds the desktop window (datalogger), the command line
(datalogger-cli), a simulated logger for trying the tools without hardware
(datalogger-sim) and the chart renderer of measurement files
(datalogger-plot).")

include(CPack)
