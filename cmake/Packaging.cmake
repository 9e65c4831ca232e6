# The Debian package: `cpack` in a build configured with prefix /usr turns the install rules into
# corvalin_<version>_<arch>.deb (scripts/package.sh does both). The install rules below add what a
# package carries beside the program: the manual page and, in /usr/share/doc/corvalin, the
# licence and the changelog. The packaging note, dist/debian/README, says why each choice is made.
include(GNUInstallDirs)

set(CORVALIN_PACKAGE_NAME corvalin)
set(CORVALIN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CORVALIN_PACKAGE_NAME})

# Manual pages and changelogs ship compressed with gzip's best level, and -n leaves the source's
# name and time out of the header, so the same sources give the same bytes.
function(corvalin_gzip source destination)
    execute_process(COMMAND gzip -9nc "${source}" OUTPUT_FILE "${destination}"
                    COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()

set(packaging_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_dir})
# The manual page names the project version.
configure_file(${PROJECT_SOURCE_DIR}/dist/corvalin.1.in ${packaging_dir}/corvalin.1 @ONLY)
corvalin_gzip(${packaging_dir}/corvalin.1 ${packaging_dir}/corvalin.1.gz)
corvalin_gzip(${PROJECT_SOURCE_DIR}/dist/debian/changelog ${packaging_dir}/changelog.gz)

install(FILES ${packaging_dir}/corvalin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/dist/debian/copyright ${packaging_dir}/changelog.gz
        DESTINATION ${CORVALIN_DOC_DIR})

# A stripped install (cpack below, or cmake --install --strip) runs plain `strip`, which keeps the
# compilers' version strings in .comment; Debian's own packages drop that section as well.
if(TARGET corvalin)
    set(installed_program "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")
    string(APPEND installed_program "/$<TARGET_FILE_NAME:corvalin>")
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                    \"${installed_program}\"
                            COMMAND_ERROR_IS_FATAL ANY)
        endif()")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${CORVALIN_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Corvalin team <team@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VAT calculator for the desktop")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PROJECT_SOURCE_DIR}/dist/debian/description)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories that the install rules create implicitly (/usr, /usr/share, ...) would otherwise take
# the permissions of the packager's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://corvalin.example.org/)
# dpkg-shlibdeps reads the libraries the program links and the versions of their symbols it uses,
# so the Depends line follows the build instead of a hand-kept list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its Wayland platform plugin at run time, so no library dependency names it; without it
# the program runs on a Wayland desktop only through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
