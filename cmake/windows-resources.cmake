# The Windows program's resources (app/tolvek.rc.in): its manifest, icon and version. The
# program and the test that reads them back (tests/windows) compile the same file.

# Who the version resource and the setup name as the program's maker and owner: a placeholder
# until the owners choose their own (README, "Placeholders").
set(TOLVEK_PUBLISHER "Tolvek developers")
set(TOLVEK_COPYRIGHT "Copyright (C) 2026 Tolvek developers")

# Sets `out` to the resource script, made in the build folder with the version filled in.
function(tolvek_windows_resources out)
    set(TOLVEK_ICON ${PROJECT_SOURCE_DIR}/app/icons/tolvek.ico)
    set(TOLVEK_MANIFEST ${PROJECT_BINARY_DIR}/resources/tolvek.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/app/tolvek.manifest.in ${TOLVEK_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/app/tolvek.rc.in ${PROJECT_BINARY_DIR}/resources/tolvek.rc
                   @ONLY)
    set(${out} ${PROJECT_BINARY_DIR}/resources/tolvek.rc PARENT_SCOPE)
endfunction()
