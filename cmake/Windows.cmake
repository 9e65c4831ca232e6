# The Windows program's resources: its icon at 16 to 256 pixels, its manifest, its version
# block and the Start-menu shortcut's description in every language of the translations. A
# Windows target calls corvalin_add_windows_resources(<target>) to carry them; mingw-w64's
# windres compiles the script. The version is the project's (project(VERSION) at the top level).
enable_language(RC)

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH CORVALIN_SOURCE_ROOT)
set(CORVALIN_WINDOWS_DIST_DIR ${CORVALIN_SOURCE_ROOT}/dist/windows)
set(CORVALIN_ICON_SIZES 16 24 32 48 64 128 256)
# The publisher that Windows shows in the version block and in the list of installed programs.
set(CORVALIN_PUBLISHER "The Corvalin team")
# The copyright line of the licence, as the version block's LegalCopyright.
file(STRINGS ${CORVALIN_SOURCE_ROOT}/LICENSE CORVALIN_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CORVALIN_SOURCE_ROOT}/LICENSE)

function(corvalin_add_windows_resources target)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(out_dir ${CMAKE_BINARY_DIR}/windows-resources)
    set(ico ${out_dir}/corvalin.ico)
    set(pictures)
    foreach(size IN LISTS CORVALIN_ICON_SIZES)
        list(APPEND pictures
             ${CORVALIN_SOURCE_ROOT}/dist/icons/hicolor/${size}x${size}/apps/org.corvalin.Corvalin.png)
    endforeach()
    # Once per build tree, however many targets ask for it.
    if(NOT TARGET corvalin_windows_icon)
        add_custom_command(OUTPUT ${ico}
                           COMMAND Python3::Interpreter ${CORVALIN_WINDOWS_DIST_DIR}/make-ico.py
                                   ${ico} ${pictures}
                           DEPENDS ${CORVALIN_WINDOWS_DIST_DIR}/make-ico.py ${pictures}
                           COMMENT "Making the Windows icon from the desktop icon's pictures"
                           VERBATIM)
        add_custom_target(corvalin_windows_icon DEPENDS ${ico})

        # The shortcut's description, the menu entry's comment as po/ translates it.
        set(desktop_entry ${CORVALIN_SOURCE_ROOT}/dist/org.corvalin.Corvalin.desktop.in)
        file(STRINGS ${CORVALIN_SOURCE_ROOT}/po/LINGUAS languages REGEX "^[^#]")
        set(translations)
        foreach(language IN LISTS languages)
            list(APPEND translations ${CORVALIN_SOURCE_ROOT}/po/${language}.po)
        endforeach()
        set(CORVALIN_STRING_TABLE ${out_dir}/string-table.rc)
        add_custom_command(OUTPUT ${CORVALIN_STRING_TABLE}
                           COMMAND Python3::Interpreter
                                   ${CORVALIN_WINDOWS_DIST_DIR}/make-string-table.py
                                   ${CORVALIN_STRING_TABLE} ${desktop_entry} ${translations}
                           DEPENDS ${CORVALIN_WINDOWS_DIST_DIR}/make-string-table.py
                                   ${desktop_entry} ${CORVALIN_SOURCE_ROOT}/po/LINGUAS
                                   ${translations}
                           COMMENT "Translating the Start-menu shortcut's description"
                           VERBATIM)
        add_custom_target(corvalin_windows_strings DEPENDS ${CORVALIN_STRING_TABLE})
        file(STRINGS ${desktop_entry} description REGEX "^Comment=")
        string(REGEX REPLACE "^Comment=" "" description "${description}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${desktop_entry})

        # The manifest's version has four parts; the version block's numbers are separated by
        # commas.
        set(CORVALIN_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
        set(CORVALIN_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
        set(CORVALIN_ICO ${ico})
        set(CORVALIN_MANIFEST ${out_dir}/corvalin.manifest)
        configure_file(${CORVALIN_WINDOWS_DIST_DIR}/corvalin.manifest.in ${CORVALIN_MANIFEST} @ONLY)
        configure_file(${CORVALIN_WINDOWS_DIST_DIR}/corvalin.rc.in ${out_dir}/corvalin.rc @ONLY)

        # What the installer says of the program, for dist/windows/make-msi.sh: one wixl
        # variable a line.
        file(WRITE ${CMAKE_BINARY_DIR}/corvalin-msi.defines
             "Version=${PROJECT_VERSION}\n"
             "Publisher=${CORVALIN_PUBLISHER}\n"
             "IconFile=${ico}\n"
             "LicenseFile=${CORVALIN_SOURCE_ROOT}/LICENSE\n"
             "Description=${description}\n")
    endif()

    target_sources(${target} PRIVATE ${out_dir}/corvalin.rc)
    target_include_directories(${target} PRIVATE ${CORVALIN_WINDOWS_DIST_DIR})
    # windres reads the icon and the manifest while it compiles the script, so the script's object
    # is made again when either changes.
    set_source_files_properties(${out_dir}/corvalin.rc TARGET_DIRECTORY ${target} PROPERTIES
        OBJECT_DEPENDS "${ico};${out_dir}/corvalin.manifest;${out_dir}/string-table.rc")
    add_dependencies(${target} corvalin_windows_icon corvalin_windows_strings)
endfunction()
