; The Windows setup program: installs Tolvek for every user of the machine into Program Files,
; with a Start-menu entry and an uninstaller listed in Apps & features. The user's data are in
; %APPDATA%\Tolvek and are neither written nor removed here.
;
; Built by scripts/build-windows with Debian's makensis, which is given:
;   VERSION    the program's version (1.3.0)
;   PUBLISHER  the maker named in the program's version resource
;   COPYRIGHT  its copyright line
;   SOURCE     the folder to install (the zip's Tolvek folder)
;   ICON       the program's icon
;   OUTFILE    the setup program to write
;   FILELIST   a file of Delete and RMDir lines for every file and folder of SOURCE

; A 64-bit setup for the 64-bit program: it runs where the program runs, and under a Wine
; that runs 64-bit programs only.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "FileFunc.nsh"
!include "MUI2.nsh"

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvek"

Name "Tolvek ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tolvek"
; A later setup installs over the folder chosen the first time.
InstallDirRegKey HKLM "${KEY}" "InstallLocation"
BrandingText "Tolvek ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1041 "ProductName" "Tolvek"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileDescription" "Tolvek ${VERSION} のセットアップ"
VIAddVersionKey /LANG=1041 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tolvek.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Tolvek"
    SetOutPath "$INSTDIR"
    File /r "${SOURCE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\Tolvek.lnk" "$INSTDIR\tolvek.exe" "" "$INSTDIR\tolvek.exe" 0 \
        SW_SHOWNORMAL "" "野球選手の能力の伸びを計算します"

    WriteRegStr HKLM "${KEY}" "DisplayName" "Tolvek"
    WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${KEY}" "DisplayIcon" '"$INSTDIR\tolvek.exe",0'
    WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKLM "${KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    ; The program's own files only: the user's roster, template and settings stay in
    ; %APPDATA%\Tolvek. RMDir without /r leaves the folder if anything else was put there.
    !include "${FILELIST}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Tolvek.lnk"
    DeleteRegKey HKLM "${KEY}"
SectionEnd
