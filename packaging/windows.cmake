# What the Windows build installs and hands out: forth.exe, the licence and a short README
# for Windows users, side by side, in forth-VERSION-windows-x86_64.zip:
#     cpack --config build/windows/CPackConfig.cmake
# The two text files get CR LF line ends, so that any Windows editor shows them well.
# Tests: tests/windows/package_test.py.
install(TARGETS forth RUNTIME DESTINATION .)
foreach(text IN ITEMS LICENSE packaging/README-windows.txt)
    get_filename_component(text_name ${text} NAME_WE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${text})  # redone on a change
    file(READ ${PROJECT_SOURCE_DIR}/${text} text_content)
    string(REPLACE "\r\n" "\n" text_content "${text_content}")
    string(REPLACE "\n" "\r\n" text_content "${text_content}")
    file(WRITE ${PROJECT_BINARY_DIR}/packaging/${text_name}.txt "${text_content}")
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${text_name}.txt DESTINATION .)
endforeach()

set(CPACK_PACKAGE_NAME forth)
set(CPACK_PACKAGE_VENDOR "The forth contributors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small Forth interpreter for the console and for scripts")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME forth-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)  # unpacks into a folder of that name
set(CPACK_STRIP_FILES ON)
include(CPack)

# The installer (packaging/forth.nsi), when Debian's nsis is there: a target of its own, as
# forth-VERSION-windows-x86_64-setup.exe in the build tree.
find_program(MAKENSIS makensis)
if(MAKENSIS)
    set(installer_stage ${PROJECT_BINARY_DIR}/packaging/installer-files)
    add_custom_target(installer
        COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${installer_stage}
        COMMAND ${MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${installer_stage}
            -DOUTFILE=${PROJECT_BINARY_DIR}/forth-${PROJECT_VERSION}-windows-x86_64-setup.exe
            ${PROJECT_SOURCE_DIR}/packaging/forth.nsi
        DEPENDS forth
        VERBATIM)
endif()
